#pragma once
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/input/pointer_track.h"
#include "engine/input/track_player.h"
#include "engine/scene/registry.h"

namespace engine {
class Camera;
}

namespace game {

class MeshCreateCode;

/// The hint's ghost finger: plays a recorded track over the stage without touching it. The
/// finger marker waits where a stroke begins, then, on the frames the stroke was recorded at
/// (counted from the stage's first frame), moves along it drawing a translucent ribbon where the
/// player's own stroke would run, in front of the stage. The ribbon lingers a moment after the lift; a
/// track of several strokes draws them one after the other. Spawned by the hint into the stage
/// scene, it goes with that scene.
class HintGhostCode : public engine::Behaviour {
public:
    static constexpr float kLingerSeconds = 1.5f;
    static constexpr float kPointDistance = 0.05f;
    static constexpr int kPointCapacity = 256;

    // Content fields.
    engine::Ref<MeshCreateCode> meshCreateCode;
    engine::Ref<engine::Object> objectFinger;

    static void describe(engine::FieldSet<HintGhostCode>& f);

    /// Plays TRACK; FIRST_FRAME is the world's frame count on the stage's first frame.
    void play(const engine::PointerTrack& track, long firstFrame);
    void update() override;

    /// Whether the ghost has finished (drawn, lingered and gone out of sight).
    bool done() const { return done_; }
    /// The points of the ribbon drawn so far.
    const std::vector<glm::vec3>& points() const { return points_; }

private:
    /// The world point under track position PIXELS, on the screen the track was recorded on (as
    /// the stroke capture's camera saw it there), at the ghost's depth; false without a camera.
    bool trackPoint(glm::vec2 pixels, glm::vec3& out) const;
    void placeFinger(const glm::vec3& at);
    /// Puts the finger where the track's next stroke begins; false when no stroke is left.
    bool waitForNextStroke();
    void rebuildRibbon();
    void finish();

    engine::PointerTrack track_;
    engine::TrackCursor cursor_;
    long firstFrame_ = 0;
    bool playing_ = false;
    bool lifted_ = false;
    bool done_ = false;
    float linger_ = 0.0f;
    std::vector<glm::vec3> points_;
    engine::Ref<engine::Camera> camera_;
    float trackSize_ = 5.0f;  // the camera's orthographic size on the track's screen
};

}  // namespace game
