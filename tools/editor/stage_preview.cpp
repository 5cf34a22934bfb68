/*
 * Builds a stage in a private world, links the built objects to the document's piece ids, and
 * reports or changes how they are shown. The constructor loads the intro scene once; a rebuild
 * then loads the stage from the given text and fills the id maps, which bounds and showAt read. A
 * system that runs late in the frame holds the clock at zero, the overlay hidden and the camera in
 * place, so framing and hiding take effect only once the world has run a frame.
 */
#include "tools/editor/stage_preview.h"

#include <algorithm>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/object.h"
#include "engine/core/system.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/settings_file.h"
#include "tools/editor/stage_document.h"
#include "tools/track_run.h"

namespace editor {

namespace {

/// Keeps the preview still and framed: runs after the behaviours in every frame, before drawing.
class StillKeeper : public engine::System {
public:
    using engine::System::System;
    // All of this is set again in every frame, so a change made by a behaviour does not last. The
    // camera's z is kept, and a world without "Main Camera" still gets its clock stopped.
    void lateUpdate(float) override {
        world().time().timeScale = 0.0f;
        for (auto& o : hidden)
            if (o) o->setActive(false);
        engine::Object* cam = world().find("Main Camera");
        if (!cam) return;
        cam->transform().setPosition(glm::vec3(center, cam->transform().position().z));
        if (auto* c = cam->getComponent<engine::Camera>()) c->orthographicSize = halfHeight;
    }
    std::vector<engine::Ref<engine::Object>> hidden;
    glm::vec2 center{0.0f};
    float halfHeight = 6.5f;
};

}  // namespace

StagePreview::StagePreview(std::string name, std::string contentDir, const engine::ComponentRegistry& registry)
    : name_(std::move(name)), library_(contentDir, registry) {
    std::map<std::string, std::string> settings;
    std::string error;
    engine::readSettingsFile(contentDir + "/settings.json", settings, error);
    tools::setUpPlayWorld(world_, contentDir, settings, store_, library_);
    // The application controller the stage's behaviours look for, without the ads' start.
    world_.loadSceneNow("intro");
    if (engine::Object* ads = world_.find("MaxCode")) ads->destroy();
    auto& keeper = world_.system<StillKeeper>();
    for (const char* n : {"Canvas", "Stage", "Start"})
        if (engine::Object* o = world_.find(n)) keeper.hidden.push_back(o);
    // The keeper acts only within a frame, so the clock is stopped by hand until the first one.
    world_.time().timeScale = 0.0f;
}

StagePreview::~StagePreview() = default;

// TEXT is what gets built, while DOC only tells which built object belongs to which piece, so the
// two must describe the same state.
bool StagePreview::rebuild(const StageDocument& doc, const std::string& text, std::string& error) {
    library_.setSceneText(name_, text);
    // The world refuses a scene that loads itself twice without a frame between (a loop that
    // would never end); a still frame between two edits keeps that from biting.
    engine::Backend* backend = world_.backend();
    world_.setBackend(nullptr);
    world_.frame(0.0);
    world_.setBackend(backend);
    if (!world_.loadSceneNow(name_)) {
        error = world_.sceneLoadError();
        return false;
    }
    world_.time().timeScale = 0.0f;
    // The maps are emptied only after the load has succeeded, so a failed one leaves the old links
    // in place.
    objects_.clear();
    builtScale_.clear();
    std::vector<engine::Object*> sceneRoots;
    for (auto& r : world_.roots())
        if (!world_.survivesSceneLoads(*r)) sceneRoots.push_back(r.get());
    const std::vector<int> added = doc.addedRoots();
    // The match relies on the document's own roots being the last ones built. With 12 roots and 5
    // added, it starts at index 7; entries with id 0 take a place but get no link.
    const std::size_t first = sceneRoots.size() >= added.size() ? sceneRoots.size() - added.size() : 0;
    for (std::size_t i = 0; i < added.size() && first + i < sceneRoots.size(); ++i)
        if (added[i]) objects_[added[i]] = sceneRoots[first + i];
    for (const char* group : {"blocks", "bridges"}) {
        engine::Object* g = nullptr;
        for (engine::Object* r : sceneRoots)
            if (r->name() == group) g = r;
        if (!g) continue;
        std::size_t k = 0;
        // Pieces and children are paired by order: the group's first piece takes child 0, and k
        // moves on only for pieces of this group.
        for (const Piece& p : doc.pieces())
            if (p.group == group && k < g->childCount()) objects_[p.id] = g->child(k++);
    }
    for (auto& [id, o] : objects_) builtScale_[id] = o->transform().localScale();
    return true;
}

engine::Object* StagePreview::objectOf(int id) const {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

bool StagePreview::bounds(int id, Box& out) {
    engine::Object* root = objectOf(id);
    if (!root) return false;
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    std::vector<engine::MeshRenderer*> renderers;
    std::function<void(engine::Object&)> walk = [&](engine::Object& o) {
        if (!o.activeSelf()) return;
        if (auto* r = o.getComponent<engine::MeshRenderer>(); r && r->shown() && r->mesh()) renderers.push_back(r);
        for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i));
    };
    walk(*root);
    for (engine::MeshRenderer* r : renderers) {
        const engine::Mesh* mesh = r->mesh().get();
        auto& cached = meshBoxes_[mesh];
        // For a mesh with points, they are scanned again only when its revision has changed;
        // otherwise the stored local box is used.
        if (cached.first != mesh->revision() || mesh->positions().empty()) {
            Box b{glm::vec2(std::numeric_limits<float>::max()), glm::vec2(-std::numeric_limits<float>::max())};
            glm::vec3 mn(std::numeric_limits<float>::max()), mx(-std::numeric_limits<float>::max());
            for (const glm::vec3& p : mesh->positions()) {
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
            }
            // The box's depth is kept in the corners below; store x-y and z apart.
            b.min = glm::vec2(mn);
            b.max = glm::vec2(mx);
            cached = {mesh->revision(), b};
            meshDepth_[mesh] = {mn.z, mx.z};
        }
        const Box& b = cached.second;
        const auto depth = meshDepth_[mesh];
        const glm::mat4 m = r->transform().localToWorld();
        for (int c = 0; c < 8; ++c) {
            // The three bits of c pick the corner: 5, binary 101, takes the largest x, the
            // smallest y and the largest z. Depth counts because a turned object can bring it into
            // the x-y plane.
            const glm::vec3 corner((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y,
                                   (c & 4) ? depth.second : depth.first);
            const glm::vec2 w = glm::vec2(m * glm::vec4(corner, 1.0f));
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
    }
    if (renderers.empty()) return false;
    out = Box{lo, hi};
    return true;
}

void StagePreview::showAt(int id, glm::vec2 position, glm::vec2 scale) {
    engine::Object* o = objectOf(id);
    if (!o) return;
    engine::Transform& t = o->transform();
    t.setLocalPosition(glm::vec3(position, t.localPosition().z));
    // Scaling starts from the size at the last rebuild, so calls do not add up: a built 2 with
    // factor 1.5 gives 3 however often it is repeated.
    const glm::vec3 s = builtScale_[id];
    t.setLocalScale(glm::vec3(s.x * scale.x, s.y * scale.y, s.z));
}

void StagePreview::frame(glm::vec2 center, float halfHeight) {
    auto& keeper = world_.system<StillKeeper>();
    keeper.center = center;
    keeper.halfHeight = halfHeight;
}

}  // namespace editor
