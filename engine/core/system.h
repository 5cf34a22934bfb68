#pragma once

namespace engine {

class World;

/// The frame's per-frame hooks, as bits.
enum SystemHook : unsigned {
    kBeginFrameHook = 1u << 0,
    kFixedStepHook = 1u << 1,
    kLateUpdateHook = 1u << 2,
    kRenderHook = 1u << 3,
};

/// A per-world engine service (physics, animation, rendering) that the frame loop drives.
/// Systems are created on first use and live as long as their world. A per-frame hook left as
/// the default does nothing and says so, and the frame loop stops calling it.
class System {
public:
    explicit System(World& world) : world_(world) {}
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    /// At the start of a frame, with its input in and before any call-in.
    virtual void beginFrame() { unused_ |= kBeginFrameHook; }
    /// One fixed step of DT seconds (physics, then contact call-ins).
    virtual void fixedStep(float /*dt*/) { unused_ |= kFixedStepHook; }
    /// After delayed calls: animation, particles and feedback advance by the scaled frame time.
    virtual void lateUpdate(float /*dt*/) { unused_ |= kLateUpdateHook; }
    /// Draws the frame (never called headless).
    virtual void render() { unused_ |= kRenderHook; }
    /// Before the objects of the old scene are destroyed by a scene load.
    virtual void beforeSceneChange() {}
    /// The application went to the background (true) or came back (false).
    virtual void applicationPaused(bool /*paused*/) {}

    World& world() const { return world_; }
    /// The hooks that turned out to be the defaults.
    unsigned unusedHooks() const { return unused_; }

private:
    World& world_;
    unsigned unused_ = 0;
};

}  // namespace engine
