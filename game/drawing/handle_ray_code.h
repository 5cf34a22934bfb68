#pragma once
#include <array>

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/scene/registry.h"

namespace engine {
class Camera;
}

namespace game {

class MainCode;
class MeshCreateCode;
class TriggerCode;

/// The stroke capture. While the finger is down it follows it with the tip marker, stores the
/// stroke's points and has the builder show them as a ribbon; when the finger lifts it clears the
/// ribbon and asks every piece under "blocks" and "bridges" to break (only marked ones do).
class HandleRayCode : public engine::Behaviour {
public:
    static constexpr int DOWN = 0;
    static constexpr int DOWNING = 1000;
    static constexpr int UP = 2000;
    static constexpr int STATUS_NULL = 0;
    static constexpr int STATUS_DOWNING = 1000;
    static constexpr int STATUS_FINISH = 2000;
    static constexpr float POINT_DISTANCE = 0.05f;
    static constexpr int kPointCapacity = 256;

    // Content fields.
    engine::Prefab prefabFinger;
    engine::Ref<MeshCreateCode> meshCreateCode;
    engine::Ref<MainCode> mainCode;
    engine::Ref<engine::Camera> handleCamera;
    engine::Ref<engine::Object> objectMark;
    engine::Ref<engine::Object> objectStart;
    engine::Ref<engine::Object> objectEnd;
    engine::Ref<engine::Object> objectFinger;

    // Run-time state.
    float distance = 1000.0f;
    bool ignore = false;
    int status = STATUS_NULL;
    int point = -1;
    bool touch = false;
    int count = 0;
    std::array<glm::vec3, kPointCapacity> point_array{};

    static void describe(engine::FieldSet<HandleRayCode>& f);

    void awake() override;
    void start() override;
    void update() override;

    /// True drops any stroke in progress without breaking anything and stops all input.
    void setIgnore(bool flag);
    /// Handles one pointer event: DOWN, DOWNING or UP.
    void checkRay(int type);
    /// Stores VEC unless the stroke is full or VEC lies within POINT_DISTANCE of the last point;
    /// the ribbon's new stretch to it marks what it covers. Past a full stroke the stretch from
    /// the last place marked still marks, though nothing is stored.
    void addPoint(const glm::vec3& vec);
    /// Forgets the stroke's points and parks the tip marker out of sight.
    void resetPoint();
    /// Brings the ribbon up to the stored points: the segments added since the last call are
    /// written, or the whole ribbon is rebuilt when the builder shows something else.
    void meshCreate();

private:
    void releasePass(const char* group, bool blocks);
    /// Marks what a stretch of the stroke from FROM to TO covers, as wide as the ribbon.
    void mark(const glm::vec3& from, const glm::vec3& to);
    /// Holds the scratch of the pen this frame, as loud as the tip moves fast.
    void scratch(const glm::vec3& at);

    engine::Ref<TriggerCode> markTrigger_;
    glm::vec3 tipMarked_{0.0f};  ///< where the stroke's marking reached: its last point, or past a full stroke the tip
    glm::vec3 penLast_{0.0f};
    long penFrame_ = -2;  ///< the frame in which the pen last met the surface

    // Segments of this stroke the ribbon shows (-1: none of this stroke). Points are only ever
    // added to a stroke, so a held frame writes just the segments that its new points make.
    int ribbonSegments_ = -1;
};

}  // namespace game
