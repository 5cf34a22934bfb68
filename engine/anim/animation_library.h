#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/task_worker.h"

namespace engine {

/// Clips and controllers of one content folder (`animations/NAME.json`), each loaded once and
/// shared. A clip file holds
///
///   { "length": 0.4,            seconds, > 0; default: the last key or event time
///     "loop": false,
///     "curves": [ { "path": "arm_L/hand_L",       names from the animated object; "" itself
///                   "property": "rotation",       "position" | "rotation" | "scale"
///                   "startFromPose": false,       first key := the value when the clip starts
///                   "keys": [[0, 0, 0, 0], [0.4, 0, 0, 90]] } ],
///     "events": [ { "time": 0.4, "function": "DidShow_FrameEvent" } ] }
///
/// Keys are [time, x, y, z] with times not decreasing; rotations are Euler degrees [t, x, y, z]
/// (applied z, x, y as in scenes) or a quaternion [t, x, y, z, w]; a scale may be [t, s].
/// A controller file holds
///
///   { "states": [ { "name": "IDLE", "clip": "chara_idle", "speed": 1 }, ... ],
///     "default": "IDLE",
///     "transitions": [ { "from": "any", "to": "ATTACK", "trigger": "isAttack",
///                        "exitTime": 1.0, "duration": 0.1 } ] }
///
/// where "clip" names a clip file or holds a clip inline, "from" is a state or "any", a
/// transition needs a trigger or an exit time (passes of the source state), and "duration" is
/// the cross-fade in units of the source state's length.
///
/// The files can be read ahead on a worker thread; every use of the library holds one lock.
class AnimationLibrary {
public:
    using ClipPtr = std::shared_ptr<const AnimationClip>;
    using ControllerPtr = std::shared_ptr<const AnimatorController>;
    using ClipResolver = std::function<ClipPtr(const std::string&, std::string&)>;

    AnimationLibrary() = default;
    AnimationLibrary(const AnimationLibrary&) = delete;
    AnimationLibrary& operator=(const AnimationLibrary&) = delete;

    /// Files are read from CONTENT_DIR/animations; an empty folder finds only added entries.
    void setContentDir(const std::string& contentDir);
    /// The content folder files are read from.
    std::string contentDir() const;

    /// Reads every clip and controller file of the animations folder on a worker thread (a file
    /// with "states" is a controller), so that the first animator of a launch finds its content
    /// read instead of reading it inside a frame. A missing or bad file is left for its use to
    /// report. Does nothing where there are no threads (the browser build), or once started.
    void readAhead();
    /// Waits until the files read ahead are read (tests and tools).
    void finishReadingAhead();

    /// The clip of that name, loaded on first use; null with the reason when missing or bad.
    ClipPtr clip(const std::string& name, std::string& error);
    /// The controller of that name, its named clips loaded through this library.
    ControllerPtr controller(const std::string& name, std::string& error);
    /// Registers a clip or controller from JSON text under NAME (tests, generated content).
    ClipPtr addClipFromText(const std::string& name, const std::string& text, std::string& error);
    ControllerPtr addControllerFromText(const std::string& name, const std::string& text, std::string& error);

    /// Reads a clip; ERROR names the JSON path of a fault.
    static std::shared_ptr<AnimationClip> parseClip(const nlohmann::json& j, const std::string& name,
                                                    std::string& error);
    /// Reads a controller; named clips come from RESOLVE.
    static std::shared_ptr<AnimatorController> parseController(const nlohmann::json& j,
                                                               const std::string& name,
                                                               const ClipResolver& resolve,
                                                               std::string& error);

private:
    bool readJson(const std::string& name, nlohmann::json& out, std::string& error) const;
    /// Parses J as the clip or controller NAME and keeps it; null with the file's reason.
    ClipPtr keepClip(const std::string& name, const nlohmann::json& j, std::string& error);
    ControllerPtr keepController(const std::string& name, const nlohmann::json& j, std::string& error);
    void readAheadFiles(const std::string& dir);

    std::string dir_;
    std::map<std::string, ClipPtr> clips_;
    std::map<std::string, ControllerPtr> controllers_;
    // Held by every use of the above (recursive: a controller loads its clips).
    mutable std::recursive_mutex mutex_;
    bool readingAhead_ = false;
    // Reads the files ahead. Last, so that it stops before the caches go.
    TaskWorker worker_;
};

}  // namespace engine
