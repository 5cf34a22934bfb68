#pragma once

namespace engine {

class World;

/// A per-world engine service (physics, animation, rendering) that the frame loop drives.
/// Systems are created on first use and live as long as their world.
class System {
public:
    explicit System(World& world) : world_(world) {}
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    /// At the start of a frame, with its input in and before any call-in.
    virtual void beginFrame() {}
    /// One fixed step of DT seconds (physics, then contact call-ins).
    virtual void fixedStep(float /*dt*/) {}
    /// After delayed calls: animation, particles and feedback advance by the scaled frame time.
    virtual void lateUpdate(float /*dt*/) {}
    /// Draws the frame (never called headless).
    virtual void render() {}
    /// Before the objects of the old scene are destroyed by a scene load.
    virtual void beforeSceneChange() {}
    /// The application went to the background (true) or came back (false).
    virtual void applicationPaused(bool /*paused*/) {}

    World& world() const { return world_; }

private:
    World& world_;
};

}  // namespace engine
