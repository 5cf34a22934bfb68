#pragma once
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class Object;

/// Position, rotation and scale of an object relative to its parent; world values are derived
/// through the parent chain. Rotation is a unit quaternion; y is up, z points into the scene.
///
/// World values are cached. An edit (or a new parent) marks the object's subtree stale, and a
/// stale value is worked out again when it is next asked for, from the parent's world value and
/// this object's local one. Writing the value already held is no edit. The world position and
/// rotation are composed from the parent's position, rotation and scale (a fraction of a matrix
/// product); only under a shearing chain (a non-uniform scale above a rotated child) does the
/// position go through the parent's matrix.
class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);

    /// World position.
    glm::vec3 position() const;
    /// Moves the object so that its world position is P.
    void setPosition(const glm::vec3& p);
    /// World rotation.
    glm::quat rotation() const;
    /// Turns the object so that its world rotation is Q.
    void setRotation(const glm::quat& q);
    /// World position and rotation at once (what a physics body follows).
    void worldPose(glm::vec3& position, glm::quat& rotation) const;
    /// Product of the scales up the parent chain (approximate under rotated, non-uniform parents).
    glm::vec3 lossyScale() const;
    /// True when the world transform is exactly translation * rotation * lossyScale (no
    /// non-uniform scale above a rotated child shears it).
    bool worldIsTrs() const;

    /// Matrix from this object's space to world space.
    glm::mat4 localToWorld() const { return worldMatrix(); }
    glm::mat4 localMatrix() const { return cachedLocalMatrix(); }
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    /// Changes whenever the world pose or scale may have changed (an edit of this object or of
    /// an ancestor, or a new parent) since a world value was last read. A reader that keeps a
    /// world value keeps the revision with it and reads again when the revision differs.
    std::uint32_t revision() const { return revision_; }
    /// The parent chain changed (the object was moved under another parent).
    void parentChanged() { invalidateWorld(); }

private:
    enum : std::uint8_t { kToWorld = 1, kFromWorld = 2, kPosition = 4, kRotation = 8, kScale = 16,
                          kPose = kPosition | kRotation, kPoseAndScale = kPose | kScale };
    void localChanged();
    // Works out the world position, rotation and scale together from the parent's.
    void composePose() const;
    // This object's world scale (and whether the chain still has no shear) from UP's.
    void composeScale(const Transform& up) const;
    void invalidateWorld();
    // Records that this object now holds a world value, so an edit above it must reach it.
    void holdValue(std::uint8_t bit) const;
    // The cached matrices themselves, for this class's own products (no copies on the way).
    const glm::mat4& worldMatrix() const;
    const glm::mat4& cachedLocalMatrix() const;

    Object& owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    std::uint32_t revision_ = 0;

    // Caches. `valid_` says which world values hold; `holdsBelow_` is true when this object or a
    // descendant holds one (so an invalidation can stop where nothing below is cached).
    mutable bool localValid_ = false;
    mutable bool trs_ = true;  // held with kScale: the world is translation * rotation * scale
    mutable bool holdsBelow_ = false;
    mutable std::uint8_t valid_ = 0;
    mutable glm::mat4 local_{1.0f};
    mutable glm::mat4 toWorld_{1.0f};
    mutable glm::mat4 fromWorld_{1.0f};
    mutable glm::vec3 position_{0.0f};
    mutable glm::vec3 scale_{1.0f};
    mutable glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace engine
