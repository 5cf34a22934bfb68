/*
 * Keeps the lists of things to draw and turns them into a frame. Components and hooks add and
 * remove themselves; render() then walks the shown cameras by depth, clears, draws meshes and
 * paints quads for each, and ends with the overlay hooks. One painter is refilled for every pass,
 * so its quads have to be drawn before the next paint. Fonts, icons, primitives and the GL
 * renderer are made at first need and kept.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <chrono>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_hook.h"
#include "engine/render/text_mesh.h"

namespace engine {

// Tall enough for a few hundred Japanese glyphs besides the Latin faces and the icons.
RenderSystem::RenderSystem(World& world) : System(world), atlas_(1024, 2048) {}
// Defined here because the header only declares GlRenderer, and deleting it through unique_ptr
// needs the full type.
RenderSystem::~RenderSystem() = default;

void RenderSystem::add(Camera* c) {
    if (std::find(cameras_.begin(), cameras_.end(), c) == cameras_.end()) cameras_.push_back(c);
}
void RenderSystem::remove(Camera* c) { std::erase(cameras_, c); }

// Gives the renderer a slot number, taking freed ones before counting up: after slots 0, 1 and 2
// and the removal of 1, the next renderer gets 1. Adding one twice changes nothing.
void RenderSystem::add(MeshRenderer* r) {
    if (std::find(renderers_.begin(), renderers_.end(), r) != renderers_.end()) return;
    if (r->gpuSlot < 0) {
        if (!freeSlots_.empty()) {
            r->gpuSlot = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            r->gpuSlot = slotCount_++;
        }
    }
    renderers_.push_back(r);
}

void RenderSystem::remove(MeshRenderer* r) {
    auto it = std::find(renderers_.begin(), renderers_.end(), r);
    if (it == renderers_.end()) return;
    renderers_.erase(it);
    if (r->gpuSlot >= 0) freeSlots_.push_back(r->gpuSlot);
    // A removed renderer must not keep a number that another may soon hold; -1 also makes a later
    // add() assign a new one.
    r->gpuSlot = -1;
}

void RenderSystem::add(TextMesh* t) {
    if (std::find(texts_.begin(), texts_.end(), t) == texts_.end()) texts_.push_back(t);
}
void RenderSystem::remove(TextMesh* t) { std::erase(texts_, t); }

void RenderSystem::addHook(RenderHook* h) {
    if (std::find(hooks_.begin(), hooks_.end(), h) == hooks_.end()) hooks_.push_back(h);
}
void RenderSystem::removeHook(RenderHook* h) { std::erase(hooks_, h); }

Camera* RenderSystem::mainCamera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_)
        if (c->shown() && (!best || c->depth < best->depth)) best = c;
    return best;
}

std::shared_ptr<Mesh> RenderSystem::primitive(std::string_view name) {
    // Both names share one cache entry, and so one mesh and one index.
    std::string_view key = name == "cube" ? std::string_view("box") : name;
    for (auto& p : primitives_)
        if (p.first == key) return p.second;
    auto m = Mesh::makePrimitive(key);
    if (!m) return nullptr;
    primitives_.emplace_back(std::string(key), m);
    return m;
}

const std::shared_ptr<Mesh>& RenderSystem::boxPrimitive() {
    if (!box_) box_ = primitive("box");
    return box_;
}

int RenderSystem::primitiveIndex(const Mesh* mesh) const {
    for (std::size_t i = 0; i < primitives_.size(); ++i)
        if (primitives_[i].second.get() == mesh) return static_cast<int>(i);
    return -1;
}

const Font* RenderSystem::font(bool bold) {
    const int i = bold ? 1 : 0;
    if (!fontTried_[i]) {
        // Set before the attempt, so a failed load is logged once and not again for each text
        // drawn.
        fontTried_[i] = true;
        std::string searched;
        const std::string path = Font::findDefault(bold, world().application().contentDir, searched);
        if (path.empty()) {
            world().log().line("text: no font file found (looked for " + searched + "); text is not drawn");
        } else {
            auto f = std::make_unique<Font>();
            std::string error;
            if (f->load(path, atlas_, error)) fonts_[i] = std::move(f);
            else world().log().line("text: " + error + "; text is not drawn");
            if (fonts_[i]) {
                if (!fallback_) {
                    std::string looked;
                    std::string file = Font::findFallback(world().application().contentDir, looked);
                    fallback_ = std::make_shared<FallbackFont>(file, atlas_);
                    if (file.empty())
                        world().log().line("text: no Japanese font found (looked for " + looked +
                                           "); such characters are drawn as boxes");
                }
                fonts_[i]->setFallback(fallback_);
            }
        }
    }
    // The other weight stands in only if an earlier call has loaded it; it is not loaded here.
    if (!fonts_[i] && fonts_[1 - i]) return fonts_[1 - i].get();
    return fonts_[i].get();
}

const IconSet& RenderSystem::icons() {
    if (!iconsBuilt_) {
        iconsBuilt_ = true;
        if (!icons_.build(atlas_)) world().log().line("icons: the sprite atlas is full");
    }
    return icons_;
}

const std::vector<Camera*>& RenderSystem::drawOrder() {
    drawOrder_.clear();
    for (Camera* c : cameras_)
        if (c->shown()) drawOrder_.push_back(c);
    // Stable, so cameras of equal depth keep their registration order and the first one drawn is
    // the one mainCamera() returns.
    std::stable_sort(drawOrder_.begin(), drawOrder_.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return drawOrder_;
}

void RenderSystem::paint(const Camera* camera, bool overlay) {
    painter_.clear();
    if (overlay) {
        for (RenderHook* h : hooks_) h->paintOverlay(painter_);
        return;
    }
    if (!camera) return;
    // After this pass render() draws just the World and WorldOnTop layers, so a hook has to paint
    // into one of those.
    for (RenderHook* h : hooks_) h->paintWorld(painter_, *camera);
    painter_.setLayer(PaintLayer::WorldOnTop);
    for (TextMesh* t : texts_) {
        // Layer 3 tests bit 8 of the mask. The & 31 keeps the shift within 32 bits, so layer 35
        // shares the bit of layer 3.
        if (!t->shown() || !(camera->cullingMask & (1 << (t->object().layer() & 31)))) continue;
        const Font* f = font(t->bold);
        if (!f) break;
        const Transform& tr = t->transform();
        const glm::vec3 p = tr.position();
        const glm::vec3 at = camera->worldToPaintPoint(p);
        // The line height in pixels comes from projecting a second point SIZE units along the
        // camera's up direction, which keeps it independent of the object's rotation. Points 40
        // pixels apart on an object scaled by 2 give text of 80 pixels.
        const glm::vec3 top = camera->worldToPaintPoint(p + camera->transform().up() * t->size);
        const float px = glm::length(glm::vec2(top - at)) * std::abs(tr.lossyScale().y);
        const float ax = t->alignment == TextMesh::Align::Left ? 0.0f
                         : t->alignment == TextMesh::Align::Right ? 1.0f : 0.5f;
        // Painted before the letters so that it lies behind them. Y grows upward, so at 100 pixels
        // the shadow sits 5 to the right and 7 down.
        if (t->shadowColor.a > 0.0f)
            painter_.text(*f, t->text, glm::vec2(at) + glm::vec2(0.05f, -0.07f) * px, px, t->shadowColor,
                          glm::vec2(ax, 0.5f));
        painter_.outlinedText(*f, t->text, glm::vec2(at), px, t->color, t->outlineColor, t->outlineWidth,
                              glm::vec2(ax, 0.5f));
    }
    painter_.setLayer(PaintLayer::Screen);
}

// The budget is shared: if the first font uses 2 of 3 ms, the second gets 1, and nothing once it
// is spent.
void RenderSystem::bakeGlyphs(double budgetMs) {
    for (auto& f : fonts_)
        if (f && budgetMs > 0.0) {
            const auto t0 = std::chrono::steady_clock::now();
            f->bakePending(budgetMs);
            budgetMs -= std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
}

void RenderSystem::render() {
    if (glFailed_) return;
    if (!gl_) {
        auto gl = std::make_unique<GlRenderer>();
        std::string error;
        if (!gl->init(error)) {
            world().log().line("render: " + error);
            // Remembered, so that later frames neither try again nor repeat the message.
            glFailed_ = true;
            return;
        }
        gl_ = std::move(gl);
        icons();
    }
    // Glyphs first asked for in earlier frames get their pictures, a few at a time.
    bakeGlyphs(kGlyphBakeBudgetMs);
    const Screen& s = world().screen();
    if (s.inset()) gl_->beginFrame(s.windowX, s.windowY, s.width, s.height, true);
    else gl_->beginFrame(s.width, s.height);
    const auto& order = drawOrder();
    if (order.empty()) gl_->clear(glm::vec4(0, 0, 0, 1), true);
    bool first = true;
    for (Camera* c : order) {
        // The first camera clears colour and depth whatever its flags say, or the last frame would
        // show through.
        if (first || c->clearFlags == Camera::Clear::Color) gl_->clear(c->backgroundColor, true);
        else if (c->clearFlags == Camera::Clear::DepthOnly) gl_->clear(c->backgroundColor, false);
        first = false;
        // Painted before the meshes so that they cover it; the gradient runs from its own colour
        // at the bottom to the background colour at the top.
        if (c->backgroundGradient.a > 0.0f) {
            painter_.clear();
            painter_.setLayer(PaintLayer::Screen);
            painter_.gradient({0.0f, 0.0f}, {float(s.width), float(s.height)}, c->backgroundGradient,
                              c->backgroundColor);
            gl_->drawPaint(painter_, PaintLayer::Screen, atlas_);
        }
        gl_->drawMeshes(*c, renderers_, *this);
        paint(c, false);
        gl_->drawPaint(painter_, PaintLayer::World, atlas_);
        gl_->drawPaint(painter_, PaintLayer::WorldOnTop, atlas_);
    }
    paint(nullptr, true);
    gl_->drawPaint(painter_, PaintLayer::Screen, atlas_);
    if (!s.inset()) return;
    // Around an inset screen: the whole window, for the tool that frames it.
    gl_->beginFrame(s.windowWidth, s.windowHeight);
    // Without this the overlay's quads would be drawn a second time, now across the window.
    painter_.clear();
    for (RenderHook* h : hooks_) h->paintWindow(painter_);
    gl_->drawPaint(painter_, PaintLayer::Screen, atlas_);
}

// Has to run while the context is current. A later render() starts over with a new renderer.
void RenderSystem::releaseGraphics() {
    if (gl_) gl_->release();
    gl_.reset();
}

}  // namespace engine
