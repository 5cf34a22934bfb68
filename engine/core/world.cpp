/*
 * Drives one game instance frame by frame and carries its objects from creation to destruction.
 * Trees enter through place, which lists their behaviours, and wake then calls awake on the shown
 * ones; start and update follow in the passes of frame. Destruction has two phases: requestDestroy
 * marks and queues, and a flush between passes frees. The behaviour lists hold raw pointers that
 * are nulled when their owner goes and squeezed out later, so a pass can walk them by index while
 * its callbacks add or destroy objects. Scene loads wait in a name until the passes are over.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/store/key_value_store.h"

namespace engine {

namespace {
// Cheaper than a dynamic_cast, which a scene load would ask for every component several times.
Behaviour* asBehaviour(Component* c) { return c->isBehaviour() ? static_cast<Behaviour*>(c) : nullptr; }
}  // namespace

World::World() = default;

World::~World() {
    // Objects go first (their components may still talk to systems), then the systems.
    for (auto& r : roots_) detachTree(*r);
    // Each tree was detached before the first is freed, so an onDestroy or onDetach can still
    // reach objects under other roots.
    roots_.clear();
    behaviours_.clear();
    starting_.clear();
    updating_.clear();
    for (auto* hook : {&beginFrameSystems_, &fixedStepSystems_, &lateUpdateSystems_, &renderSystems_}) hook->clear();
    systems_.clear();
}

// The counter is shared by the whole process, so a type has the same slot in each world; a world
// that has not created some of the types holds null gaps in systemSlots_.
std::size_t World::nextSystemSlot() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// --- frame ---------------------------------------------------------------------------------

void World::runFrame() {
    double real = backend_ ? backend_->beginFrame(*this) : 1.0 / 60.0;
    frame(real);
    if (backend_) backend_->endFrame(*this);
}

void World::runFrames(int n) {
    // A quit request lets the current frame finish and stops before the next.
    for (int i = 0; i < n && !quitRequested_; ++i) runFrame();
}

void World::frame(double realSeconds) {
    // A long hitch is cut short: 2 s of real time counts as 1/3 s with the default cap, which at
    // time scale 1 means 16 fixed steps of 0.02 s rather than 100. A negative duration counts as
    // 0.
    float unscaled = static_cast<float>(std::min<double>(std::max(0.0, realSeconds), time_.maximumDeltaTime));
    time_.unscaledDeltaTime = unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.unscaledTime += unscaled;
    time_.time += time_.deltaTime;
    scheduler_.beginFrame(time_.deltaTime);
    // Copied afresh before the hooks run, so a change made through setScenePointer lasts for this
    // frame only.
    scenePointer_ = pointer_;
    runHook(beginFrameSystems_, kBeginFrameHook, [](System& s) { s.beginFrame(); });

    runStarts();
    flushDestroyed();

    fixedAccumulator_ += time_.deltaTime;
    // A small tolerance keeps float rounding from dropping a step that is due.
    const double step = time_.fixedDeltaTime;
    // What is left over carries to the next frame: 0.05 s at a step of 0.02 s runs two steps and
    // keeps 0.01. A step let through by the tolerance leaves the accumulator slightly below zero,
    // which the next frame pays back. At time scale 0 nothing accumulates.
    while (fixedAccumulator_ + 1e-6 >= step) {
        fixedAccumulator_ -= step;
        runHook(fixedStepSystems_, kFixedStepHook, [this](System& s) { s.fixedStep(time_.fixedDeltaTime); });
        flushDestroyed();
    }

    runUpdates();
    flushDestroyed();

    scheduler_.runDue();
    flushDestroyed();

    // A handler run from a system (a button's) may create another system: it runs too.
    runHook(lateUpdateSystems_, kLateUpdateHook, [this](System& s) { s.lateUpdate(time_.deltaTime); });
    flushDestroyed();

    sceneChanged_ = false;
    // No pass is walking the objects here, so the scene can be swapped whole. A successful load
    // sets sceneChanged_, which keeps this frame from counting towards the new scene's
    // framesInScene_.
    if (!pendingScene_.empty()) performSceneLoad(true);
    if (!sceneChanged_) ++framesInScene_;
    if (store_) store_->commit();
    if (behavioursDirty_) compactBehaviours();

    frameDrawn_ = !headless() && !sceneChanged_;
    if (frameDrawn_) runHook(renderSystems_, kRenderHook, [](System& s) { s.render(); });
    ++time_.frameCount;
}

void World::track(Behaviour* b) {
    behaviours_.push_back(b);
    starting_.push_back(b);
    updating_.push_back(b);
}

template <class Call>
void World::runHook(std::vector<System*>& list, SystemHook hook, Call call) {
    bool dropped = false;
    // By index: the list may grow meanwhile.
    for (std::size_t i = 0; i < list.size(); ++i) {
        System* s = list[i];
        call(*s);
        // The default hook sets its bit only when it runs, so a system is called at least once
        // before it can be dropped. An override that also calls the base version sets the bit too
        // and leaves the list.
        dropped = dropped || (s->unusedHooks() & hook);
    }
    if (dropped) std::erase_if(list, [hook](const System* s) { return (s->unusedHooks() & hook) != 0; });
}

void World::runStarts() {
    // Behaviours created by a start wait for the next frame's pass.
    const std::size_t n = starting_.size();
    bool startedAny = false;
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = starting_[i];
        if (!b || !b->awoken_ || !b->alive() || b->object().destroying_) continue;
        // A hidden or disabled behaviour keeps its place in the list and is looked at again next
        // frame.
        if (!b->isActiveAndEnabled()) continue;
        b->started_ = true;
        // Taken off the list before the call, so the next pass does not start it again. With
        // started_ set, this same frame's update pass already includes it.
        starting_[i] = nullptr;
        startedAny = true;
        b->start();
    }
    if (startedAny) std::erase(starting_, nullptr);
}

void World::runUpdates() {
    // The count is taken up front, so behaviours added by an update are not visited until the next
    // frame.
    const std::size_t n = updating_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = updating_[i];
        if (!b || !b->started_ || !b->alive() || b->object().destroying_) continue;
        if (!b->isActiveAndEnabled()) continue;
        b->update();
    }
}

void World::stopUpdating(Behaviour& b) {
    b.updates_ = false;
    // Only flagged here, as a pass may be indexing updating_; compactBehaviours removes the entry
    // at the end of the frame. It stays in behaviours_, so setPaused still reaches it.
    behavioursDirty_ = true;
}

// --- objects -------------------------------------------------------------------------------

Object& World::createObject(std::string name) { return adopt(makeDetached(std::move(name))); }

std::unique_ptr<Object> World::makeDetached(std::string name) {
    return std::make_unique<Object>(*this, std::move(name));
}

Object& World::adopt(std::unique_ptr<Object> tree, Object* parent) {
    Object& ref = place(std::move(tree), parent);
    // A hidden tree is placed without waking; onActivated wakes it once it is shown.
    if (ref.activeInHierarchy()) wake(ref);
    return ref;
}

void World::adoptAll(std::vector<std::unique_ptr<Object>> trees) {
    std::vector<Object*> placed;
    placed.reserve(trees.size());
    for (auto& t : trees) placed.push_back(&place(std::move(t), nullptr));
    for (Object* o : placed)
        if (o->activeInHierarchy() && !o->destroying_) wake(*o);
}

Object& World::place(std::unique_ptr<Object> tree, Object* parent) {
    Object& ref = *tree;
    // A tree taken out by releaseRoot still has inWorld_ set, so linking it again neither attaches
    // its components nor lists its behaviours twice.
    if (!ref.inWorld_) {
        auto enter = [&](auto&& self, Object& o) -> void {
            o.inWorld_ = true;
            for (auto& c : o.components_) {
                if (Behaviour* b = asBehaviour(c.get())) track(b);
                c->onAttach();
            }
            for (auto& ch : o.children_) self(self, *ch);
        };
        // Runs before the link below, so an onAttach cannot rely on the final parent, activity or
        // world pose.
        enter(enter, ref);
    }
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(std::move(tree));
    } else {
        ref.parent_ = nullptr;
        roots_.push_back(std::move(tree));
    }
    // Both depend on parent_, so they come after the link: activity is worked out through the new
    // chain, and cached world values from the old one are dropped.
    ref.refreshActivity();
    ref.transform().parentChanged();
    return ref;
}

std::unique_ptr<Object> World::releaseRoot(Object& root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Object> out = std::move(*it);
    roots_.erase(it);
    // The survivor mark belongs to roots, so it goes with the root status. The components stay
    // attached and listed, as the tree is being moved, not destroyed.
    std::erase(survivors_, &root);
    return out;
}

Object* World::spawn(const Template& tmpl, const glm::vec3& position, const glm::quat& rotation,
                     Object* parent) {
    std::string error;
    std::unique_ptr<Object> copy = tmpl.build(*this, error);
    if (!copy) {
        log_.line("template " + tmpl.name() + ": " + error);
        return nullptr;
    }
    Object& ref = *copy;
    // Place before waking, so awake sees the spawned pose.
    if (parent) {
        // Linked one way for a moment so that the world pose can be turned into a local one: under
        // an unrotated, unscaled parent at x = 10, a spawn at x = 12 gets local x = 2. The link is
        // then undone, and adopt makes the real one, including the entry in the parent's
        // children_.
        ref.parent_ = parent;
        ref.refreshActivity();
        ref.transform().parentChanged();
        ref.transform().setPosition(position);
        ref.transform().setRotation(rotation);
        ref.parent_ = nullptr;
        ref.refreshActivity();
        ref.transform().parentChanged();
    } else {
        ref.transform().setLocalPosition(position);
        ref.transform().setLocalRotation(rotation);
    }
    return &adopt(std::move(copy), parent);
}

static Object* findIn(const Object& o, std::string_view name) {
    // A hidden or dying object ends the search of its whole subtree. The search goes depth first,
    // an object before its children.
    if (!o.activeSelf() || o.destroying()) return nullptr;
    if (o.name() == name) return const_cast<Object*>(&o);
    for (auto& ch : o.children())
        if (Object* hit = findIn(*ch, name)) return hit;
    return nullptr;
}

Object* World::find(std::string_view name) const {
    for (auto& r : roots_)
        if (Object* hit = findIn(*r, name)) return hit;
    return nullptr;
}

void World::keepAcrossScenes(Object& object) {
    Object* root = object.root();
    // The current scene is recorded because performSceneLoad refuses a scene's request to load it
    // again while this root is here.
    if (!survivesSceneLoads(*root)) survivors_.push_back(Survivor{root, sceneName_});
}

bool World::survivesSceneLoads(const Object& root) const {
    return std::find(survivors_.begin(), survivors_.end(), &root) != survivors_.end();
}

bool World::inWorld(const Object& object) const { return object.inWorld_; }

void World::onComponentAttached(Object& object, Component& component) {
    component.onAttach();
    Behaviour* b = asBehaviour(&component);
    if (!b) return;
    track(b);
    // On a hidden object awoken_ stays false, and a later wake picks the behaviour up.
    if (object.activeInHierarchy() && !object.destroying_) {
        b->awoken_ = true;
        b->awake();
    }
}

void World::onActivated(Object& object) {
    if (object.inWorld_) wake(object);
}

void World::wake(Object& object) {
    // Awake in creation order over the shown part of the subtree.
    std::vector<Behaviour*> toWake;
    auto collect = [&](auto&& self, Object& o) -> void {
        if (!o.activeSelf_ || o.destroying_) return;
        for (auto& c : o.components_)
            if (Behaviour* b = asBehaviour(c.get()); b && !b->awoken_) toWake.push_back(b);
        for (auto& ch : o.children_) self(self, *ch);
    };
    if (!object.activeInHierarchy()) return;
    collect(collect, object);
    // All are marked before the first awake runs, so an awake that shows or adds objects, and so
    // comes back into wake, does not collect the same behaviours again.
    for (Behaviour* b : toWake) b->awoken_ = true;
    for (Behaviour* b : toWake)
        if (b->alive()) b->awake();
}

void World::requestDestroy(Object& object) {
    if (object.destroying_) return;
    auto mark = [&](auto&& self, Object& o) -> void {
        // The whole subtree is marked at once: passes, find and wake skip it from now on, though
        // its memory stays until the flush. A later request for anything inside it returns early.
        o.destroying_ = true;
        for (auto& ch : o.children_) self(self, *ch);
    };
    mark(mark, object);
    pendingDestroy_.push_back(&object);
}

void World::destroyPending() {
    // An onDestroy may request more destruction; that lands in the emptied queue and is handled by
    // another round.
    while (!pendingDestroy_.empty()) {
        std::vector<Object*> batch;
        batch.swap(pendingDestroy_);
        // Decide before freeing anything: objects under another one of the batch go with it.
        std::vector<Object*> tops;
        for (Object* o : batch) {
            bool underOther = false;
            // If a child is requested and then its parent, both are in the batch. The child finds
            // the parent above it and is left out, so it is freed once, with the parent's subtree.
            for (Object* p = o->parent_; p && !underOther; p = p->parent_)
                underOther = std::find(batch.begin(), batch.end(), p) != batch.end();
            if (!underOther && std::find(tops.begin(), tops.end(), o) == tops.end()) tops.push_back(o);
        }
        for (Object* o : tops) destroyNow(*o);
    }
}

void World::detachTree(Object& object) {
    for (auto& ch : object.children_) detachTree(*ch);
    for (auto& c : object.components_) {
        if (!c->alive()) continue;
        // Only a behaviour that was marked for awake hears onDestroy. The token is cleared after
        // both callbacks, which therefore still see the component as alive.
        if (Behaviour* b = asBehaviour(c.get()); b && b->awoken_) b->onDestroy();
        c->onDetach();
        c->token_->alive = false;
    }
    object.token_->alive = false;
    behavioursDirty_ = true;
}

void World::destroyNow(Object& object) {
    detachTree(object);
    // Must come before the object is freed, since alive() reads the behaviour itself. Entries are
    // nulled, not erased, to keep the indices of a running pass valid.
    for (auto* list : {&behaviours_, &starting_, &updating_})
        for (Behaviour*& b : *list)
            if (b && !b->alive()) b = nullptr;
    if (Object* parent = object.parent_) {
        std::erase_if(parent->children_, [&](auto& p) { return p.get() == &object; });
    } else {
        std::erase(survivors_, &object);
        std::erase_if(roots_, [&](auto& p) { return p.get() == &object; });
    }
}

void World::compactBehaviours() {
    std::erase(behaviours_, nullptr);
    std::erase(starting_, nullptr);
    std::erase_if(updating_, [](const Behaviour* b) { return !b || !b->updates_; });
    behavioursDirty_ = false;
}

// --- scenes --------------------------------------------------------------------------------

void World::prepareSceneAhead(const std::string& name) {
    if (sceneSource_) sceneSource_->prepareAhead(name);
}

// Only the last name asked for in a frame is loaded; an empty one cancels the request.
void World::loadScene(std::string name) { pendingScene_ = std::move(name); }

bool World::loadSceneNow(const std::string& name) {
    // Uses the same slot as loadScene, so a request still waiting there is replaced.
    pendingScene_ = name;
    performSceneLoad(false);
    return sceneName_ == name;
}

void World::performSceneLoad(bool askedByTheScene) {
    std::string name = std::move(pendingScene_);
    // Cleared before anything else runs, so a loadScene called by an awake below stays pending for
    // the next frame's end.
    pendingScene_.clear();
    if (!sceneSource_ || !sceneSource_->has(name)) {
        sceneLoadError_ = "scene load failed: no scene named \"" + name + "\"";
        sceneLoadFoundNoScene_ = true;
        log_.line(sceneLoadError_);
        return;
    }
    // Only what scenes ask for can loop; the program's own loads (start-up, tests) are its own.
    for (const Survivor& kept : survivors_)
        if (askedByTheScene && kept.scene == name) {
            log_.line("scene load refused: \"" + name + "\" is already loaded: its \"" + kept.root->name() +
                      "\" stays across scenes, and loading it again would make a second one");
            return;
        }
    // A request made in a scene's awake or first frame finds framesInScene_ at 0. The first such
    // reload passes and sets reloadedItself_; the second is refused. The refusing frame then
    // counts, so a reload asked for later passes again.
    const bool reloadingItself = name == sceneName_ && framesInScene_ == 0;
    if (askedByTheScene && reloadingItself && reloadedItself_) {
        log_.line("scene load refused: \"" + name + "\" loads itself again before running a frame, and would for ever");
        return;
    }
    std::vector<std::unique_ptr<Object>> fresh;
    std::string error;
    // Built aside while the old scene is untouched, so a failed build leaves that scene running.
    if (!sceneSource_->build(*this, name, fresh, error)) {
        sceneLoadError_ = "scene load failed: " + error;
        sceneLoadFoundNoScene_ = false;
        log_.line(sceneLoadError_);
        return;
    }
    sceneLoadError_.clear();
    sceneLoadFoundNoScene_ = false;
    // Objects already queued go first; otherwise destroyNow below could free some of them while
    // the queue still pointed at them.
    flushDestroyed();
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->beforeSceneChange();
    // Collected first because destroyNow erases from roots_, which would upset a loop over it.
    std::vector<Object*> doomed;
    for (auto& r : roots_)
        if (!survivesSceneLoads(*r)) doomed.push_back(r.get());
    for (Object* o : doomed) destroyNow(*o);
    flushDestroyed();
    // The scene state is set before adoptAll, so an awake that calls keepAcrossScenes records the
    // new scene's name.
    sceneName_ = name;
    sceneChanged_ = true;
    framesInScene_ = 0;
    reloadedItself_ = reloadingItself;
    adoptAll(std::move(fresh));
}

// --- services ------------------------------------------------------------------------------

KeyValueStore& World::store() const {
    if (!store_) throw std::logic_error("no persistent store attached to this world");
    return *store_;
}

void World::setPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    const std::size_t n = behaviours_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = behaviours_[i];
        if (b && b->alive() && b->awoken_ && b->isActiveAndEnabled()) b->onApplicationPause(paused);
    }
    // Behaviours and systems hear of the change before the commit below, so what they write to the
    // store in response is part of it.
    for (std::size_t i = 0; i < systems_.size(); ++i) systems_[i]->applicationPaused(paused);
    if (store_) {
        store_->commit();
        // A paused game may be ended by the system without another word.
        if (paused) store_->settle();
    }
}

void World::shutdown() {
    if (store_) {
        store_->commit();
        store_->settle();
    }
}

}  // namespace engine
