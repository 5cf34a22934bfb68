/*
 * Plays pointer tracks through the real game and measures what comes of them: the verdict and its
 * frame, how far a track can be shifted and still win, and what goes wrong on the screen. The
 * first two judge whole plays, one at a time or as a batch on the pool. The screen check instead
 * watches a single play frame by frame: it looks up its objects on the first frame, projects their
 * solids into pixels and compares those boxes with the screen, the buttons and the success card.
 * Pixel y grows upwards throughout.
 */
#include "tools/stage_measure.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_system.h"
#include "game/actors/bat_code.h"
#include "game/actors/bear_code.h"
#include "game/actors/bomb_code.h"
#include "game/actors/chara_code.h"
#include "game/actors/goal_code.h"
#include "game/actors/treasure_code.h"
#include "game/drawing/handle_ray_code.h"
#include "game/flow/game_code.h"
#include "tools/stroke_plan.h"
#include "tools/trial.h"

namespace tools {

// Stage 14 still gets 4 seconds; stage 15 is the first with 3.
double leastSecondsBeforeAnIdleLoss(int stage) { return stage >= 15 ? 3.0 : 4.0; }

// Returning false from the callback ends the play, so it runs on through a win and stops at a
// loss. The verdict is the one the whole play ended with, while the frame is the first on which
// any verdict stood: a win on frame 100 that becomes a loss on frame 140 gives Lost with frame
// 100.
IdleEnd playToVerdict(TrialRunner& runner, const engine::PointerTrack& track) {
    IdleEnd end;
    // A win is not the end: a loss before the stage is left still turns it into a loss.
    const TrackOutcome out = runner.play(track, [&](engine::World& world, long frame) {
        const Verdict v = stageVerdict(world);
        if (v != Verdict::Undecided && end.frame < 0) end.frame = frame;
        return v != Verdict::Lost;
    });
    end.verdict = out.verdict;
    // A verdict seen on the way may not stand at the end; the frame is then dropped, so that an
    // undecided play always carries -1.
    if (end.verdict == Verdict::Undecided) end.frame = -1;
    return end;
}

// The track gets a length and a screen size but no events, so nothing touches the screen for the
// whole play.
IdleEnd playIdle(TrialRunner& runner, int stage, long frames, int width, int height) {
    engine::PointerTrack idle;
    idle.stage = stage;
    idle.screenWidth = width;
    idle.screenHeight = height;
    idle.frames = static_cast<int>(frames);
    return playToVerdict(runner, idle);
}

// The order here must match smallErrorNames() entry for entry, since the names are paired with the
// tracks by position alone. A negative y shift is the one called "down".
std::vector<engine::PointerTrack> smallErrors(const engine::PointerTrack& track) {
    return {shifted(track, -kFewFrames, 0, 0),         shifted(track, kFewFrames, 0, 0),
            shifted(track, 0, -kOffPixels, 0),         shifted(track, 0, kOffPixels, 0),
            shifted(track, 0, 0, -kOffPixels),         shifted(track, 0, 0, kOffPixels)};
}

std::vector<std::string> smallErrorNames() {
    const std::string f = std::to_string(kFewFrames), p = std::to_string(static_cast<int>(kOffPixels));
    return {f + " frames early", f + " frames late", p + " px left", p + " px right", p + " px down", p + " px up"};
}

// Tries every error size in one batch, then counts the wins from the smallest error outwards. The
// batch holds 120 shifts in time, early and late in turn, followed by 20 distances for each of 8
// directions, 280 tracks in all. The index sums below depend on this layout, so the loops that
// fill it and the calls to run() must change together.
Leeway measureLeeway(TrialPool& pool, const engine::PointerTrack& track) {
    constexpr int kFrames = 60, kStep = 4, kPixels = 80;
    std::vector<engine::PointerTrack> tracks;
    for (int k = 1; k <= kFrames; ++k) {
        tracks.push_back(shifted(track, -k, 0, 0));
        tracks.push_back(shifted(track, k, 0, 0));
    }
    // Diagonal steps are scaled to unit length, so 40 pixels off means the same distance in all
    // eight directions.
    const float d = std::sqrt(0.5f);
    const glm::vec2 dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
    for (const glm::vec2 dir : dirs)
        for (int px = kStep; px <= kPixels; px += kStep)
            tracks.push_back(shifted(track, 0, dir.x * static_cast<float>(px), dir.y * static_cast<float>(px)));
    const std::vector<Verdict> v = pool.judgeAll(tracks);
    Leeway out;
    // Counts wins in a row and stops at the first track that is not won, so a win beyond a gap
    // adds nothing. With the first at 0 and a stride of 2 it reads the early shifts 1, 2, 3 and so
    // on from entries 0, 2, 4.
    auto run = [&](std::size_t first, std::size_t stride, int count) {
        int n = 0;
        while (n < count && v[first + stride * static_cast<std::size_t>(n)] == Verdict::Won) ++n;
        return n;
    };
    out.earlier = run(0, 2, kFrames);
    out.later = run(1, 2, kFrames);
    out.pixels = kPixels;
    const std::size_t base = 2 * kFrames, per = kPixels / kStep;
    // The weakest direction decides. If seven directions hold to 80 pixels and one wins at 4, 8
    // and 12 but not at 16, the result is 12. A loss at the first step gives 0.
    for (std::size_t i = 0; i < 8; ++i)
        out.pixels = std::min(out.pixels, run(base + i * per, 1, static_cast<int>(per)) * kStep);
    return out;
}

namespace {

/// A screen rectangle of something that matters, and what to call it.
struct Watched {
    engine::Ref<engine::Object> object;
    std::string name;
};

bool overlaps(const engine::Rect& a, const engine::Rect& b) {
    // The comparisons are strict, so boxes that merely share an edge do not overlap.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

/// Whether BOX lies wholly on a screen of W x H pixels.
bool onScreen(const engine::Rect& box, float w, float h) {
    return box.min.x >= 0.0f && box.max.x <= w && box.min.y >= 0.0f && box.max.y <= h;
}

/// BOX as "x0..x1 x y0..y1", in whole pixels.
std::string pixelsText(const engine::Rect& box) {
    // The cast cuts off the fraction towards zero, so 12.9 is shown as 12 and -0.4 as 0.
    auto i = [](float v) { return std::to_string(static_cast<int>(v)); };
    return i(box.min.x) + ".." + i(box.max.x) + " x " + i(box.min.y) + ".." + i(box.max.y);
}

/// The x-y box of OBJECT's own solid, projected by CAMERA into screen pixels.
bool screenBox(const engine::Camera& camera, const engine::Object& object, engine::Rect& out) {
    // Builds a box in the object's own space from the first collider found, capsule before box
    // before sphere, then takes the screen bounds of its eight projected corners.
    const glm::mat4 m = object.transform().localToWorld();
    glm::vec3 lo, hi;
    bool solid = true;
    if (const auto* c = object.getComponent<engine::CapsuleCollider>()) {
        const glm::vec3 axis(c->direction() == 0 ? 1.0f : 0.0f, c->direction() == 1 ? 1.0f : 0.0f,
                             c->direction() == 2 ? 1.0f : 0.0f);
        // A capsule reaches half its height along its axis but never less than its radius, and the
        // radius across it. Height 2 and radius 0.5 along y give half sizes of 0.5, 1, 0.5.
        const float half = std::max(c->height() * 0.5f, c->radius());
        const glm::vec3 h = axis * half + (glm::vec3(1.0f) - axis) * c->radius();
        lo = c->center() - h;
        hi = c->center() + h;
    } else if (const auto* b = object.getComponent<engine::BoxCollider>()) {
        lo = b->center() - b->size() * 0.5f;
        hi = b->center() + b->size() * 0.5f;
    } else if (const auto* sphere = object.getComponent<engine::SphereCollider>()) {
        lo = sphere->center() - glm::vec3(sphere->radius());
        hi = sphere->center() + glm::vec3(sphere->radius());
    } else {
        // Without a collider the box shrinks to the object's origin. It is still projected and
        // written to the result, so a caller that ignores the false return gets a single point.
        lo = hi = glm::vec3(0.0f);
        solid = false;
    }
    glm::vec2 smin(1e9f), smax(-1e9f);
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the low or high side of x, y and z: i = 5 is high x, low y,
        // high z. All eight are needed because a turned object can have its extreme at any corner.
        const glm::vec3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const glm::vec3 s = camera.worldToScreenPoint(glm::vec3(m * glm::vec4(corner, 1.0f)));
        smin = glm::min(smin, glm::vec2(s));
        smax = glm::max(smax, glm::vec2(s));
    }
    out.min = smin;
    out.max = smax;
    return solid;
}

/// The screen box of OBJECT and all its parts that have a solid (a ragdoll's bones, even while
/// their colliders are off): the whole figure as drawn, arms and head included.
bool figureBox(const engine::Camera& camera, const engine::Object& object, engine::Rect& out) {
    engine::Rect own;
    bool any = screenBox(camera, object, own);
    if (any) out = own;
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        engine::Rect part;
        if (!figureBox(camera, *object.child(i), part)) continue;
        // The output holds nothing usable until a first solid is found, so that part's box starts
        // it and later ones only widen it. When no solid turns up at all, the output is left as it
        // was.
        if (!any) out = part;
        out.min = glm::min(out.min, part.min);
        out.max = glm::max(out.max, part.max);
        any = true;
    }
    return any;
}

/// The screen box of OBJECT's unit box mesh as placed, turned and scaled.
engine::Rect meshBox(const engine::Camera& camera, const engine::Object& object) {
    // Works from the transform alone, with corners half a unit either side of the origin, so it
    // suits meshes that have no collider.
    const glm::mat4 m = object.transform().localToWorld();
    glm::vec2 smin(1e9f), smax(-1e9f);
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        const glm::vec3 s = camera.worldToScreenPoint(glm::vec3(m * glm::vec4(corner, 1.0f)));
        smin = glm::min(smin, glm::vec2(s));
        smax = glm::max(smax, glm::vec2(s));
    }
    return engine::Rect{smin, smax};
}

}  // namespace

std::vector<std::string> screenFaults(TrialRunner& runner, const engine::PointerTrack& track) {
    std::vector<std::string> faults;
    std::vector<std::string> kinds;  // one report per kind
    // A fault that lasts for many frames is reported once, with the frame it was first seen on.
    // Kinds that include a name, such as "off:the goal", keep different objects apart, while two
    // actors of the same name share one report.
    auto report = [&](const std::string& kind, long frame, const std::string& what) {
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return;
        kinds.push_back(kind);
        faults.push_back("frame " + std::to_string(frame) + ": " + what);
    };

    bool bound = false;
    engine::Ref<game::GameCode> controller;
    engine::Ref<engine::Camera> camera;
    std::vector<Watched> watched;
    std::vector<Watched> actors;  // everything that acts, seen whole when the stage opens
    std::vector<std::pair<std::string, engine::Rect>> buttons;
    engine::Ref<engine::Object> card;
    engine::Ref<engine::Object> continueHint;  // "Tap to continue", up with the card
    long cardFrom = -1;  // the frame the card began to show

    runner.play(track, [&](engine::World& world, long frame) {
        // The lookups run once, on the first frame, because the objects exist only inside the
        // running world. Button boxes are also taken here and not refreshed, so later checks use
        // the layout of that frame.
        if (!bound) {
            bound = true;
            if (engine::Object* o = world.find("GameCode")) controller = o->getComponent<game::GameCode>();
            if (engine::Object* o = world.find("HandleRayCode"))
                if (auto* h = o->getComponent<game::HandleRayCode>()) camera = h->handleCamera;
            // A std::function is used because the walk calls itself for the children. One object
            // can land in both lists: the player's character is watched through the whole play and
            // also checked as an actor at the start.
            std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
                if (auto* c = o.getComponent<game::CharaCode>(); c && c->PARAM_SKIN == 0 && o.name() == "chara")
                    watched.push_back({engine::Ref<engine::Object>(&o), "the player's character"});
                if (o.getComponent<game::CharaCode>() || o.getComponent<game::BearCode>() ||
                    o.getComponent<game::BatCode>() || o.getComponent<game::BombCode>())
                    actors.push_back({engine::Ref<engine::Object>(&o), o.name()});
                if (o.getComponent<game::GoalCode>()) watched.push_back({engine::Ref<engine::Object>(&o), "the goal"});
                if (o.getComponent<game::TreasureCode>())
                    watched.push_back({engine::Ref<engine::Object>(&o), "the treasure"});
                for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
            };
            for (auto& r : world.roots()) walk(*r);
            if (engine::Object* canvas = world.find("Canvas")) {
                std::vector<engine::Button*> list;
                canvas->getComponentsInChildren(list);
                auto& ui = world.system<engine::UiSystem>();
                for (engine::Button* b : list) {
                    engine::Rect r;
                    // Hidden buttons are skipped, and so is ButtonFull, whose area therefore never
                    // counts as a button that is touched or covers something.
                    if (b->object().name() != "ButtonFull" && b->object().activeInHierarchy() && ui.rectOf(b->object(), r))
                        buttons.emplace_back(b->object().name(), r);
                }
                card = engine::Ref<engine::Object>(canvas->findChild("ViewArea/Logo/anim_goodjob"));
                continueHint = engine::Ref<engine::Object>(canvas->findChild("ViewArea/ButtonFull/hint"));
            }
            // The stroke itself: a touch on a button presses the button too.
            for (const auto& e : track.events)
                for (const auto& [name, r] : buttons)
                    if (r.contains(e.position))
                        report("stroke", e.frame, "the stroke is drawn over the button " + name);
        }
        // Without the controller or the camera nothing can be projected or judged, so the play
        // ends here; stroke faults found above are still returned.
        if (!controller || !camera) return false;
        const float w = static_cast<float>(world.screen().width), h = static_cast<float>(world.screen().height);
        if (frame == 2) {
            // The help marker, once it has found the character, must show whole.
            if (engine::Object* help = controller->objectHelp.get()) {
                std::function<void(const engine::Object&)> look = [&](const engine::Object& o) {
                    if (o.getComponent<engine::MeshRenderer>() && o.activeInHierarchy()) {
                        const engine::Rect b = meshBox(*camera, o);
                        if (!onScreen(b, w, h)) report("help", frame, "the help marker is cut by the screen's edge");
                        for (const auto& [name, r] : buttons)
                            if (overlaps(b, r)) report("help", frame, "the help marker lies under the button " + name);
                    }
                    for (std::size_t i = 0; i < o.childCount(); ++i) look(*o.child(i));
                };
                look(*help);
            }
            // So must every actor: a newcomer reads the scene from its first sight.
            for (const Watched& a : actors) {
                engine::Rect b;
                // An actor with no solid in itself or its children has no box to judge and is
                // passed over.
                if (a.object.get() && figureBox(*camera, *a.object.get(), b) && !onScreen(b, w, h))
                    report("start:" + a.name, frame,
                           "the " + a.name + " is cut by the screen's edge as the stage opens (pixels " + pixelsText(b) + ")");
            }
        }
        const bool won = controller->finish && !controller->dead;
        const bool cardUp = won && controller->finish_timer < 0.0f;
        // Remembers the first frame of the card only. If that is frame 200, the card counts as
        // shown from frame 230.
        if (cardUp && cardFrom < 0) cardFrom = frame;
        // The card grows in; it is judged once it has reached its size.
        const bool cardShown = cardUp && frame >= cardFrom + 30;
        const engine::Rect screen{{0.0f, 0.0f}, {w, h}};
        for (const Watched& item : watched) {
            engine::Object* o = item.object.get();
            if (!o) continue;
            engine::Rect box;
            // The return value is ignored on purpose of the checks below: an object without a
            // solid is judged by its origin point.
            screenBox(*camera, *o, box);
            // Positions are judged while the stage is undecided and again once the card has its
            // full size. The frames between are left out, and so are those after a loss.
            if (!controller->finish || cardShown) {
                if (!onScreen(box, w, h)) {
                    report("off:" + item.name, frame,
                           item.name + " is " + (overlaps(box, screen) ? "partly" : "wholly") + " off the screen (pixels " +
                               pixelsText(box) + ")");
                }
                for (const auto& [name, r] : buttons)
                    if (overlaps(box, r)) report("under:" + item.name, frame, item.name + " lies under the button " + name);
            }
            // The cheer raises his arms above his head.
            engine::Rect cheering = box;
            // Only the top edge moves, by 0.35 parts of a figure 1.04 high: a box 104 pixels tall
            // gains 35 pixels.
            if (item.name == "the player's character") cheering.max.y += 0.35f * (box.max.y - box.min.y) / 1.04f;
            engine::Rect hint;
            // The order of these conditions matters, as rectOf() fills in the hint's box that
            // overlaps() then reads.
            if (cardShown && continueHint && continueHint->activeInHierarchy() &&
                world.system<engine::UiSystem>().rectOf(*continueHint, hint) && overlaps(cheering, hint))
                report("hint:" + item.name, frame,
                       "the continue hint (pixels " + pixelsText(hint) + ") covers " + item.name + " (" + pixelsText(box) + ")");
            // The card is compared with the player's character alone, whereas the hint above is
            // checked against every watched object.
            if (cardShown && item.name == "the player's character" && card) {
                engine::Rect c;
                if (world.system<engine::UiSystem>().rectOf(*card, c) && overlaps(cheering, c))
                    report("card", frame, "the success card (pixels " + std::to_string(static_cast<int>(c.min.y)) + ".." +
                                              std::to_string(static_cast<int>(c.max.y)) + " up) covers the player's character (" +
                                              std::to_string(static_cast<int>(box.min.y)) + ".." +
                                              std::to_string(static_cast<int>(box.max.y)) + ")");
            }
        }
        // The play ends after the first frame with the card at full size, or on a death. If
        // neither comes, it runs to the end of the track.
        return !cardShown && !controller->dead;
    });
    return faults;
}

}  // namespace tools
