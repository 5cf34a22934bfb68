/*
 * Steps the registered animators and then the clip players once per lateUpdate. Removal only nulls
 * a slot and sets dirty_; the slots are erased after both passes, so a player leaving from inside
 * a pass never shifts the ones still to come.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/anim/clip_player.h"
#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

AnimationLibrary& AnimationSystem::library() {
    library_.setContentDir(world().application().contentDir);
    return library_;
}

void AnimationSystem::add(Animator* a) { animators_.push_back(a); }
void AnimationSystem::add(ClipPlayer* p) { players_.push_back(p); }

void AnimationSystem::remove(Animator* a) {
    for (auto& x : animators_)
        if (x == a) {
            x = nullptr;
            dirty_ = true;
        }
}

void AnimationSystem::remove(ClipPlayer* p) {
    for (auto& x : players_)
        if (x == p) {
            x = nullptr;
            dirty_ = true;
        }
}

namespace {

template <class T>
void advanceAll(std::vector<T*>& list, float dt) {
    // By index: an event may spawn objects whose players join the list meanwhile.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The slot is read afresh on each turn, as an earlier advance may have nulled it, and
        // copied because the list may grow during the call.
        T* p = list[i];
        if (p && p->enabled() && p->object().activeInHierarchy()) p->advance(dt);
    }
}

}  // namespace

void AnimationSystem::lateUpdate(float dt) {
    advanceAll(animators_, dt);
    advanceAll(players_, dt);
    if (dirty_) {
        std::erase(animators_, nullptr);
        std::erase(players_, nullptr);
        dirty_ = false;
    }
}

}  // namespace engine
