#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/application.h"
#include "engine/core/backend.h"
#include "engine/core/log.h"
#include "engine/core/scene_source.h"
#include "engine/core/scheduler.h"
#include "engine/core/system.h"
#include "engine/core/time.h"

namespace engine {

class Behaviour;
class Component;
class KeyValueStore;
class Object;

/// Owns everything one game instance runs on: the objects of the loaded scenes, the clock, the
/// scheduler, the systems (physics, animation, rendering), input state and the log. Two worlds
/// can run side by side; nothing here is global.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Runs one frame in the fixed order: input, starts, fixed steps, updates, delayed calls,
    /// animation, scene load, store commit, render. REAL_SECONDS is the frame's real duration.
    void frame(double realSeconds);
    /// Polls the backend, runs one frame and lets the backend present and pace it.
    void runFrame();
    /// Runs N frames through the backend (or at a fixed 1/60 s without one).
    void runFrames(int n);

    // --- objects -------------------------------------------------------------------------
    /// Creates an empty root object in the current scene.
    Object& createObject(std::string name);
    /// Makes an object that belongs to no scene yet (for loaders); `adopt` puts it in.
    std::unique_ptr<Object> makeDetached(std::string name);
    /// Puts a detached tree into the world, as a root or under PARENT, and wakes it.
    Object& adopt(std::unique_ptr<Object> tree, Object* parent = nullptr);
    /// Puts a scene's root trees into the world, all of them before any is woken, so that every
    /// `awake` finds every object of the scene whatever their order in its file.
    void adoptAll(std::vector<std::unique_ptr<Object>> trees);
    /// Copies a template into the world at a world pose; null (logged) when it fails to build.
    Object* spawn(const Template& tmpl, const glm::vec3& position, const glm::quat& rotation,
                  Object* parent = nullptr);
    /// First shown object of that name in any loaded scene (survivors included), or null.
    Object* find(std::string_view name) const;
    /// Root objects in order, survivors included.
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    /// Marks a root object to survive scene loads (an object under a parent: its root).
    void keepAcrossScenes(Object& object);
    bool survivesSceneLoads(const Object& root) const;
    /// Destroys pending objects now (the frame loop does this between its steps).
    void flushDestroyed() {
        if (!pendingDestroy_.empty()) destroyPending();
    }

    // --- scenes --------------------------------------------------------------------------
    void setSceneSource(SceneSource* source) { sceneSource_ = source; }
    /// Tells the scene source that NAME will be loaded soon, so that it can read and prepare it
    /// ahead and the load frame only builds its objects.
    void prepareSceneAhead(const std::string& name);
    /// Requests a scene load by name; it happens at the end of the frame. Refused (logged):
    /// a scene whose kept objects are still here (loading it would make second copies of
    /// them), and a scene that reloads itself before running a frame a second time in a row
    /// (it would do so for ever).
    void loadScene(std::string name);
    /// Loads a scene at once, outside the frame (start-up, tests), refusing nothing. False when
    /// it failed.
    bool loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    /// Why the last requested scene load failed (the scene stayed as it was), or empty.
    const std::string& sceneLoadError() const { return sceneLoadError_; }
    /// True when that failure was a name that no scene has, not a scene that cannot be built:
    /// the scene on screen simply plays on.
    bool sceneLoadFoundNoScene() const { return sceneLoadFoundNoScene_; }
    /// Whether this frame drew a picture. A frame that swapped scenes draws none: the new scene's
    /// objects have not had their first frame yet, so the last picture stays on screen.
    bool frameDrawn() const { return frameDrawn_; }

    // --- services ------------------------------------------------------------------------
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Log& log() { return log_; }
    /// The primary pointer as the platform (or a test) publishes it; the overlay reads this one.
    Pointer& pointer() { return pointer_; }
    const Pointer& pointer() const { return pointer_; }
    /// The primary pointer as the scene under the overlay sees it this frame: the same but for
    /// the presses an overlay keeps to itself (a full-screen ad's, UiSystem).
    const Pointer& scenePointer() const { return scenePointer_; }
    void setScenePointer(const Pointer& p) { scenePointer_ = p; }
    DesktopInput& desktopInput() { return desktopInput_; }
    const DesktopInput& desktopInput() const { return desktopInput_; }
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Application& application() { return application_; }
    void setBackend(Backend* backend) { backend_ = backend; }
    Backend* backend() const { return backend_; }
    bool headless() const { return !backend_ || backend_->headless(); }
    void setStore(KeyValueStore* store) { store_ = store; }
    /// The persistent store; throws when none is attached.
    KeyValueStore& store() const;
    bool hasStore() const { return store_ != nullptr; }

    /// The world's system of type T, created on first use.
    template <class T>
    T& system() {
        const std::size_t slot = systemSlot<T>();
        if (slot < systemSlots_.size() && systemSlots_[slot]) return static_cast<T&>(*systemSlots_[slot]);
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
        systemSlots_[slot] = s.get();
        for (auto* hook : {&beginFrameSystems_, &fixedStepSystems_, &lateUpdateSystems_, &renderSystems_})
            hook->push_back(s.get());
        systems_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* findSystem() const {
        const std::size_t slot = systemSlot<T>();
        return slot < systemSlots_.size() ? static_cast<T*>(systemSlots_[slot]) : nullptr;
    }

    /// Pause (true) or resume (false) from the platform: behaviours hear of it, the store commits
    /// (and, on pause, settles to the disk).
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Withdraws a quit request (a tool that asks before closing with unsaved work).
    void clearQuitRequest() { quitRequested_ = false; }
    /// Commits the store and settles it to the disk; called on quit.
    void shutdown();

    // --- used by Object and the loaders --------------------------------------------------
    void onComponentAttached(Object& object, Component& component);
    void onActivated(Object& object);
    void requestDestroy(Object& object);
    bool inWorld(const Object& object) const;

private:
    friend class Object;
    friend class Behaviour;
    std::unique_ptr<Object> releaseRoot(Object& root);
    void wake(Object& object);
    /// Links a detached tree in as a root or under PARENT without waking it.
    Object& place(std::unique_ptr<Object> tree, Object* parent);
    /// Lists a behaviour that has come into the world.
    void track(Behaviour* b);
    void runStarts();
    void runUpdates();
    /// B's update does nothing: the frames after this one skip it.
    void stopUpdating(Behaviour& b);
    void performSceneLoad(bool askedByTheScene);
    void destroyPending();
    void destroyNow(Object& object);
    /// Calls CALL on each system of LIST, in creation order (one that CALL creates included),
    /// and drops those whose hook HOOK turned out to be the default.
    template <class Call>
    void runHook(std::vector<System*>& list, SystemHook hook, Call call);
    void detachTree(Object& object);
    void compactBehaviours();

    Time time_;
    Scheduler scheduler_;
    Log log_;
    Pointer pointer_;
    Pointer scenePointer_;
    DesktopInput desktopInput_;
    Screen screen_;
    Application application_;
    Backend* backend_ = nullptr;
    KeyValueStore* store_ = nullptr;
    SceneSource* sceneSource_ = nullptr;

    std::vector<std::unique_ptr<Object>> roots_;
    /// A root kept across scene loads, with the scene that made it.
    struct Survivor {
        const Object* root;
        std::string scene;
        bool operator==(const Object* o) const { return root == o; }
    };
    std::vector<Survivor> survivors_;
    std::vector<Behaviour*> behaviours_;  // creation order; null where destroyed
    // In the same order, the ones that have not started yet and the ones with an update, so
    // that a frame visits only behaviours with something to do.
    std::vector<Behaviour*> starting_;
    std::vector<Behaviour*> updating_;
    std::vector<Object*> pendingDestroy_;
    bool behavioursDirty_ = false;

    std::vector<std::unique_ptr<System>> systems_;
    // Systems by their type's slot: asked for many times a frame, so a look-up is an index.
    template <class T>
    static std::size_t systemSlot() {
        static const std::size_t slot = nextSystemSlot();
        return slot;
    }
    static std::size_t nextSystemSlot();
    std::vector<System*> systemSlots_;
    // The systems whose per-frame hooks are their own, per hook.
    std::vector<System*> beginFrameSystems_;
    std::vector<System*> fixedStepSystems_;
    std::vector<System*> lateUpdateSystems_;
    std::vector<System*> renderSystems_;

    std::string sceneName_;
    std::string pendingScene_;
    std::string sceneLoadError_;
    bool sceneLoadFoundNoScene_ = false;
    int framesInScene_ = 0;         // frames completed since the scene now loaded came in
    bool reloadedItself_ = false;   // that scene replaced itself before running a frame
    double fixedAccumulator_ = 0.0;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool sceneChanged_ = false;
    bool frameDrawn_ = false;
};

}  // namespace engine
