#pragma once
#include <vector>

#include "engine/anim/animation_library.h"
#include "engine/core/system.h"

namespace engine {

class Animator;
class ClipPlayer;

/// Advances every shown and enabled animator and clip player once per frame, after delayed
/// calls, by the scaled frame time, in the order they joined the world. Owns the world's
/// library of clips and controllers.
class AnimationSystem : public System {
public:
    explicit AnimationSystem(World& world) : System(world) {}

    /// The world's clips and controllers, read from the application's content folder.
    AnimationLibrary& library();

    /// Players join on attach and leave on detach; leaving during a frame is safe.
    void add(Animator* a);
    void remove(Animator* a);
    void add(ClipPlayer* p);
    void remove(ClipPlayer* p);

    void lateUpdate(float dt) override;

private:
    AnimationLibrary library_;
    std::vector<Animator*> animators_;
    std::vector<ClipPlayer*> players_;
    bool dirty_ = false;
};

}  // namespace engine
