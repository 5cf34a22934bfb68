#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/system.h"
#include "engine/render/font.h"
#include "engine/render/icon_set.h"
#include "engine/render/mesh.h"
#include "engine/render/painter.h"
#include "engine/render/sprite_atlas.h"

namespace engine {

class Camera;
class GlRenderer;
class MeshRenderer;
class RenderHook;
class TextMesh;

/// The world's drawing: keeps the shown cameras, mesh renderers and texts (they register
/// themselves), the shared primitive meshes, fonts and icons, and at the end of each frame draws
/// every camera's view and then the overlay. GPU work starts on the first render, so a headless
/// world never touches the graphics library.
class RenderSystem : public System {
public:
    explicit RenderSystem(World& world);
    ~RenderSystem() override;

    /// Cameras, renderers, texts and hooks register while they are in the world (their own hooks call these).
    void add(Camera* c);
    void remove(Camera* c);
    void add(MeshRenderer* r);
    void remove(MeshRenderer* r);
    void add(TextMesh* t);
    void remove(TextMesh* t);
    void addHook(RenderHook* h);
    void removeHook(RenderHook* h);

    /// The shown camera with the lowest depth (the first registered among equals), or null.
    Camera* mainCamera() const;
    /// Registered cameras and renderers, shown or not, in registration order.
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }

    /// The world's shared primitive of that name, built on first use; null for an unknown name.
    std::shared_ptr<Mesh> primitive(std::string_view name);
    /// The shared box (built on first use).
    const std::shared_ptr<Mesh>& boxPrimitive();
    /// Index of a shared primitive in the cache (-1 when MESH is not one).
    int primitiveIndex(const Mesh* mesh) const;

    /// The UI and label font, loaded on first use; null (logged once) when no font file exists.
    /// Characters it lacks come from a Japanese-capable fallback face when the system has one.
    const Font* font(bool bold);
    /// Milliseconds a frame may spend baking new glyphs before it draws.
    static constexpr double kGlyphBakeBudgetMs = 3.0;
    /// Bakes glyphs that text has asked for, for about BUDGET_MS milliseconds (every frame
    /// drawn does it with the budget above; a screenshot may want them all at once).
    void bakeGlyphs(double budgetMs);
    /// The built-in icons (built on first use).
    const IconSet& icons();
    /// The texture of glyphs and icons.
    SpriteAtlas& atlas() { return atlas_; }

    /// Fills the painter with this frame's quads for CAMERA and the overlay (no GPU work).
    void paint(const Camera* camera, bool overlay);
    /// The quads of the last `paint`.
    const Painter& painter() const { return painter_; }

    void render() override;
    /// Frees everything this world made on the graphics side (the context must be current), for
    /// a world that goes away while the window stays: a tool's short-lived play worlds.
    void releaseGraphics();
    /// Cameras in drawing order for this frame (shown ones, by depth); reuses its storage.
    const std::vector<Camera*>& drawOrder();

private:

    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<TextMesh*> texts_;
    std::vector<RenderHook*> hooks_;
    std::vector<std::pair<std::string, std::shared_ptr<Mesh>>> primitives_;
    std::shared_ptr<Mesh> box_;
    std::vector<int> freeSlots_;
    int slotCount_ = 0;
    SpriteAtlas atlas_;
    IconSet icons_;
    bool iconsBuilt_ = false;
    std::unique_ptr<Font> fonts_[2];
    std::shared_ptr<FallbackFont> fallback_;
    bool fontTried_[2] = {false, false};
    Painter painter_;
    std::vector<Camera*> drawOrder_;
    std::unique_ptr<GlRenderer> gl_;
    bool glFailed_ = false;
};

}  // namespace engine
