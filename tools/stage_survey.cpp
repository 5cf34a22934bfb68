/*
 * Plays a stage with an empty pointer track and records where the markable pieces' trigger boxes
 * stand from frame to frame, along with the screen mapping, the button rectangles and the frame of
 * a win or loss. surveyStage hands the runner a watch callback whose first call finds the pieces
 * and reads the camera; that call and the later ones then append one box per piece. The pieces in
 * the result and the local list of trigger objects are matched by index, so they must grow
 * together.
 */
#include "tools/stage_survey.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"
#include "game/actors/block_code.h"
#include "game/actors/bridge_code.h"
#include "game/actors/trigger_code.h"
#include "game/drawing/handle_ray_code.h"
#include "game/drawing/mesh_create_code.h"
#include "tools/trial.h"

namespace tools {

// Folding by symmetry leaves q as how far P lies beyond the half size on each axis. Outside, the
// first term is the distance to the edge or corner and the second is zero; inside, the first is
// zero and the second picks the nearer edge. With half size (1, 1), an offset of (4, 5) gives q
// (3, 4) and 5, while (0.5, 0) gives q (-0.5, -1) and -0.5.
float Box2::signedDistance(glm::vec2 p) const {
    const glm::vec2 q = glm::abs(p - center()) - half();
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f);
}

// Needs at least one recorded box, since an empty list has no valid index to clamp to. Negative
// frames read the first box.
const Box2& Piece::at(long f) const {
    if (f < 0) f = 0;
    if (f >= static_cast<long>(trigger.size())) f = static_cast<long>(trigger.size()) - 1;
    return trigger[static_cast<std::size_t>(f)];
}

namespace {

/// The x-y extent of a box collider on OBJECT, in world space.
bool boxOf(const engine::Object& object, Box2& out) {
    const auto* box = object.getComponent<engine::BoxCollider>();
    // OUT stays untouched here, which lets surveyStage pass in the previous box and keep it.
    if (!box) return false;
    const glm::mat4 m = object.transform().localToWorld();
    const glm::vec3 h = box->size() * 0.5f;
    // Starts inside out, so the first corner sets both bounds.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i pick the signs: i = 5 gives +x, -y, +z. A rotated box can have
        // its x-y extreme at any corner, so all eight are transformed.
        const glm::vec3 corner = box->center() + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, glm::vec2(w));
        hi = glm::max(hi, glm::vec2(w));
    }
    out.min = lo;
    out.max = hi;
    return true;
}

// The trigger object behind the piece at the same index. It is asked for anew on each frame, and a
// null answer makes the piece repeat its last box.
struct Tracked {
    engine::Ref<engine::Object> trigger;
};

/// Screen rectangles of the overlay's buttons that a stroke could meet: those shown, and those
/// hidden themselves in a shown place (they come and go in play, as the hint's does). The
/// full-screen button, which covers everything during a verdict only, is left out.
std::vector<engine::Rect> buttonRects(engine::World& world) {
    std::vector<engine::Rect> out;
    engine::Object* canvas = world.find("Canvas");
    if (!canvas) return out;
    std::vector<engine::Button*> buttons;
    canvas->getComponentsInChildren(buttons);
    auto& ui = world.system<engine::UiSystem>();
    for (engine::Button* b : buttons) {
        engine::Object& o = b->object();
        if (o.name() == "ButtonFull" || (o.parent() && !o.parent()->activeInHierarchy())) continue;
        // Shown for the measure only, then put back as it was.
        const bool hidden = !o.activeSelf();
        if (hidden) o.setActive(true);
        engine::Rect r;
        if (ui.rectOf(o, r)) out.push_back(r);
        if (hidden) o.setActive(false);
    }
    return out;
}

}  // namespace

bool surveyStage(TrialRunner& runner, int stage, long frames, StageSurvey& out, std::string& error, int width,
                 int height, const std::string& scene) {
    // Clears what an earlier survey left, because the callback appends to the lists.
    out = StageSurvey{};
    out.stage = stage;
    out.scene = scene;
    out.screenWidth = width;
    out.screenHeight = height;
    engine::PointerTrack track;
    track.stage = stage;
    track.scene = scene;
    track.screenWidth = width;
    track.screenHeight = height;
    track.frames = static_cast<int>(frames);

    std::vector<Tracked> tracked;
    bool ready = false;
    auto watch = [&](engine::World& world, long frame) {
        if (!ready) {
            ready = true;
            for (const char* group : {"blocks", "bridges"}) {
                engine::Object* g = world.find(group);
                if (!g) continue;
                // The second letter tells the two groups apart: 'r' in "bridges", 'l' in "blocks".
                const bool bridges = group[1] == 'r';
                for (std::size_t i = 0; i < g->childCount(); ++i) {
                    engine::Object* c = g->child(i);
                    engine::Object* trig = nullptr;
                    if (!bridges && game::isStrokeBlockName(c->name()))
                        if (auto* b = c->getComponent<game::BlockCode>()) trig = b->trigger.get();
                    if (bridges && game::isStrokeBridgeName(c->name()))
                        if (auto* b = c->getComponent<game::BridgeCode>()) trig = b->trigger.get();
                    if (!trig || !trig->getComponent<engine::BoxCollider>()) continue;
                    Piece p;
                    p.name = c->name();
                    p.bridge = bridges;
                    // Counts the skipped children too, so the first piece recorded may well have
                    // index 3.
                    p.index = static_cast<int>(i);
                    out.pieces.push_back(p);
                    tracked.push_back({trig});
                }
            }
            if (engine::Object* h = world.find("HandleRayCode")) {
                if (auto* hr = h->getComponent<game::HandleRayCode>()) {
                    if (engine::Camera* cam = hr->handleCamera.get()) {
                        // Two points in the z = 0 plane fix the whole mapping: screen heights of
                        // 640 and 740 mean 100 pixels per unit. One scale serves both axes, so the
                        // camera must face the plane squarely.
                        const glm::vec3 a = cam->worldToScreenPoint(glm::vec3(0.0f));
                        const glm::vec3 b = cam->worldToScreenPoint(glm::vec3(1.0f, 1.0f, 0.0f));
                        out.pixelOrigin = glm::vec2(a);
                        out.pixelsPerUnit = b.y - a.y;
                    }
                    if (game::MeshCreateCode* ribbon = hr->meshCreateCode.get())
                        out.markRadius = ribbon->ribbonHalfWidth();
                }
            }
            out.buttons = buttonRects(world);
            // Must follow the camera block, since toWorld uses the origin and scale set there.
            // With origin (360, 640) and 100 pixels per unit, a 720 x 1280 screen spans (-3.6,
            // -6.4) to (3.6, 6.4).
            out.view.min = out.toWorld(glm::vec2(0.0f));
            out.view.max = out.toWorld(glm::vec2(static_cast<float>(width), static_cast<float>(height)));
        }
        for (std::size_t i = 0; i < tracked.size(); ++i) {
            Box2 b = out.pieces[i].trigger.empty() ? Box2{} : out.pieces[i].trigger.back();
            if (engine::Object* t = tracked[i].trigger.get()) boxOf(*t, b);
            auto& list = out.pieces[i].trigger;
            // Compared with the first frame rather than the previous one, so slow drift adds up:
            // 0.0005 a frame counts as moving by the third step. A change of size about a fixed
            // centre does not count.
            if (!list.empty() && glm::length(b.center() - list.front().center()) > 1e-3f) out.pieces[i].moves = true;
            list.push_back(b);
        }
        out.frames = frame + 1;
        const Verdict v = stageVerdict(world);
        if (v == Verdict::Lost) out.lostAt = frame;
        if (v == Verdict::Won && out.wonAt < 0) out.wonAt = frame;
        // A win returns true, so it does not ask for an end and a later loss can still be recorded
        // beside it.
        return v != Verdict::Lost;
    };
    const TrackOutcome r = runner.play(track, watch);
    if (!r.error.empty() || !ready) {
        error = r.error.empty() ? (scene.empty() ? "stage " + std::to_string(stage) : scene) + " never came up" : r.error;
        return false;
    }
    return true;
}

}  // namespace tools
