#pragma once
#include <vector>

#include "engine/core/system.h"
#include "engine/render/render_hook.h"

namespace engine {

class FeedbackSequence;
class ParticleEffect;

/// Moves particle pieces and feedback punches on by the scaled frame time after the frame's
/// delayed calls, and paints the pieces among the scene's meshes.
class FxSystem : public System, public RenderHook {
public:
    explicit FxSystem(World& world);

    /// Effects and feedbacks register while they are in the world.
    void add(ParticleEffect* e);
    void remove(ParticleEffect* e);
    void add(FeedbackSequence* f);
    void remove(FeedbackSequence* f);

    void lateUpdate(float dt) override;
    void paintWorld(Painter& painter, const Camera& camera) override;

private:
    std::vector<ParticleEffect*> effects_;
    std::vector<FeedbackSequence*> feedbacks_;
};

}  // namespace engine
