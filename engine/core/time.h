#pragma once

namespace engine {

/// The clock the frame loop keeps. `deltaTime` is the frame's capped real duration times
/// `timeScale`; fixed steps consume scaled time in steps of `fixedDeltaTime`.
struct Time {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    long frameCount = 0;
    /// Frames per second the backend paces to; -1 means as fast as the platform allows.
    int targetFrameRate = -1;
    /// 0: not tied to the display refresh.
    int vSyncCount = 1;
};

}  // namespace engine
