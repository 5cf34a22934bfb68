/*
 * Drives the attached effects and feedbacks: lateUpdate moves them on, and paintWorld, reached
 * through the render hook, draws the effects' pieces as rectangles. The lists hold plain pointers
 * that the system does not own. Components add themselves in onAttach and must remove themselves
 * in onDetach, or both loops would follow dead pointers.
 */
#include "engine/fx/fx_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/fx/feedback_sequence.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/camera.h"
#include "engine/render/painter.h"
#include "engine/render/render_system.h"

namespace engine {

// Systems die together with their world and no render runs then, so the hook is never removed.
FxSystem::FxSystem(World& world) : System(world) { world.system<RenderSystem>().addHook(this); }

void FxSystem::add(ParticleEffect* e) {
    // A second add of the same effect is ignored, otherwise it would advance twice a frame.
    if (std::find(effects_.begin(), effects_.end(), e) == effects_.end()) effects_.push_back(e);
}
void FxSystem::remove(ParticleEffect* e) { std::erase(effects_, e); }
void FxSystem::add(FeedbackSequence* f) {
    if (std::find(feedbacks_.begin(), feedbacks_.end(), f) == feedbacks_.end()) feedbacks_.push_back(f);
}
void FxSystem::remove(FeedbackSequence* f) { std::erase(feedbacks_, f); }

void FxSystem::lateUpdate(float dt) {
    for (ParticleEffect* e : effects_)
        if (e->running() && e->shown()) e->advance(dt);
    // A punch finishes even on a hidden object, so it is never left swollen.
    for (FeedbackSequence* f : feedbacks_)
        if (f->isPlaying()) f->advance(dt);
}

void FxSystem::paintWorld(Painter& painter, const Camera& camera) {
    painter.setLayer(PaintLayer::World);
    const float ppu = camera.pixelsPerUnit();
    for (ParticleEffect* e : effects_) {
        if (!e->isPlaying() || !e->shown()) continue;
        // The mask with 31 keeps the shift within the 32 bits of an int.
        if (!(camera.cullingMask & (1 << (e->object().layer() & 31)))) continue;
        for (const auto& p : e->pieces()) {
            // Stays below 1, because advance() drops a piece once its age reaches its life, and
            // emit() keeps life at 0.01 or more.
            const float u = p.age / p.life;
            const glm::vec3 at = camera.worldToPaintPoint(p.position);
            if (at.z < -1.0f || at.z > 1.0f) continue;
            float half = p.size * 0.5f * (e->shrink ? (1.0f - u * u) : 1.0f);
            if (camera.orthographic) half *= ppu;
            else {
                // With perspective the size depends on depth, so a point half a size up from the
                // centre is projected too and the painted distance measured.
                const glm::vec3 edge = camera.worldToPaintPoint(p.position + camera.transform().up() * half);
                half = glm::length(glm::vec2(edge - at));
            }
            glm::vec4 c = p.color;
            // Full alpha for the first two thirds of the life, then a straight fall: at u = 0.9 it
            // is 0.3.
            if (e->fade) c.a *= std::min(1.0f, (1.0f - u) * 3.0f);
            painter.rect(glm::vec2(at), glm::vec2(half), c, half * std::clamp(e->corner, 0.0f, 1.0f), 0.0f, p.angle, at.z);
        }
    }
    painter.setLayer(PaintLayer::Screen);
}

}  // namespace engine
