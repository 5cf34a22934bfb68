// Cached world values: after any mix of edits, moves to other parents and reads, every object's
// world values are exactly those worked out afresh from its chain, and the revision moves exactly
// when a world value may have changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

using engine::Object;

namespace {

/// World values worked out from the local ones, nothing cached.
struct Fresh {
    glm::mat4 toWorld;
    glm::quat rotation;
    glm::vec3 scale;
    bool trs;  // no shear: the world is translation * rotation * scale
};

glm::mat4 localOf(const engine::Transform& t) {
    const glm::mat3 r = glm::mat3_cast(t.localRotation());
    const glm::vec3 s = t.localScale();
    return glm::mat4(glm::vec4(r[0] * s.x, 0.0f), glm::vec4(r[1] * s.y, 0.0f), glm::vec4(r[2] * s.z, 0.0f),
                     glm::vec4(t.localPosition(), 1.0f));
}

Fresh fresh(const Object& o) {
    const engine::Transform& t = o.transform();
    if (!o.parent()) return {localOf(t), t.localRotation(), t.localScale(), true};
    const Fresh p = fresh(*o.parent());
    const bool uniform = p.scale.x == p.scale.y && p.scale.y == p.scale.z;
    const bool unrotated = t.localRotation() == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return {p.toWorld * localOf(t), p.rotation * t.localRotation(), p.scale * t.localScale(),
            p.trs && (uniform || unrotated)};
}

/// The world position: composed from the parent's position, rotation and scale where the chain
/// has no shear, through the parent's matrix where it has.
glm::vec3 freshPosition(const Object& o) {
    const engine::Transform& t = o.transform();
    if (!o.parent()) return t.localPosition();
    const Fresh p = fresh(*o.parent());
    if (!p.trs) return glm::vec3(p.toWorld * glm::vec4(t.localPosition(), 1.0f));
    return freshPosition(*o.parent()) + p.rotation * (p.scale * t.localPosition());
}

/// How far the chain's offsets reach, scaled: the size against which rounding is measured.
float reach(const Object& o) {
    const engine::Transform& t = o.transform();
    if (!o.parent()) return glm::length(t.localPosition());
    const glm::vec3 s = glm::abs(fresh(*o.parent()).scale);
    return glm::length(t.localPosition()) * std::max(s.x, std::max(s.y, s.z)) + reach(*o.parent());
}

template <class T>
bool same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(Transform, CachedWorldValuesAreTheFreshOnesAfterAnyEdits) {
    engine::World world;
    std::mt19937 rng(7);
    auto unit = [&] { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng); };
    std::vector<Object*> all{&world.createObject("root")};
    for (int i = 1; i < 40; ++i) all.push_back(&all[rng() % all.size()]->createChild("o" + std::to_string(i)));
    for (int round = 0; round < 2000; ++round) {
        Object& o = *all[rng() % all.size()];
        engine::Transform& t = o.transform();
        switch (rng() % 6) {
            case 0: t.setLocalPosition({unit() * 5, unit() * 5, unit()}); break;
            case 1: t.setLocalRotation(glm::normalize(glm::quat(unit(), unit(), unit(), unit() + 1.5f))); break;
            case 2:
                // Uniform mostly; a non-uniform scale above a rotated child shears the chain.
                if (rng() % 3) t.setLocalScale(glm::vec3(1.0f + unit() * 0.5f));
                else t.setLocalScale({1.0f + unit() * 0.5f, 1.0f + unit() * 0.5f, 1.0f + unit() * 0.5f});
                break;
            case 3: t.setPosition({unit(), unit(), unit()}); break;
            case 4: {
                // Another parent, never one of its own descendants.
                Object* p = all[rng() % all.size()];
                bool below = false;
                for (Object* a = p; a; a = a->parent()) below = below || a == &o;
                if (!below) o.setParent(p, rng() % 2 == 0);
                break;
            }
            default: break;  // only reads this round
        }
        // Read a few values (so that caches fill at different depths), then check them all.
        for (int k = 0; k < 5; ++k) {
            const engine::Transform& r = all[rng() % all.size()]->transform();
            switch (rng() % 3) {
                case 0: (void)r.position(); break;
                case 1: (void)r.rotation(); break;
                default: (void)r.lossyScale(); break;
            }
        }
        for (Object* x : all) {
            const Fresh f = fresh(*x);
            const engine::Transform& r = x->transform();
            ASSERT_TRUE(same(r.localToWorld(), f.toWorld)) << x->name() << " round " << round;
            ASSERT_TRUE(same(r.rotation(), f.rotation)) << x->name() << " round " << round;
            ASSERT_TRUE(same(r.lossyScale(), f.scale)) << x->name() << " round " << round;
            ASSERT_TRUE(same(r.position(), freshPosition(*x))) << x->name() << " round " << round;
            ASSERT_EQ(r.worldIsTrs(), fresh(*x).trs) << x->name() << " round " << round;
            // However it is composed, the position is where the matrix puts the origin.
            const glm::vec3 origin(r.localToWorld()[3]);
            ASSERT_LT(glm::length(r.position() - origin), 1e-5f * (1.0f + reach(*x)))
                << x->name() << " round " << round;
        }
    }
}

TEST(Transform, RevisionMovesWhenAWorldValueMayChangeAndOnlyThen) {
    engine::World world;
    Object& parent = world.createObject("parent");
    Object& child = parent.createChild("child");
    engine::Transform& c = child.transform();
    (void)c.position();
    auto rev = c.revision();
    // The values already held: nothing to work out again.
    c.setLocalPosition(c.localPosition());
    c.setLocalRotation(c.localRotation());
    parent.transform().setLocalScale(parent.transform().localScale());
    EXPECT_EQ(c.revision(), rev);
    // A zero of the other sign is another value.
    c.setLocalPosition({-0.0f, 0.0f, 0.0f});
    EXPECT_NE(c.revision(), rev);
    (void)c.position();
    rev = c.revision();
    parent.transform().setLocalPosition({1, 0, 0});
    EXPECT_NE(c.revision(), rev);
    EXPECT_FLOAT_EQ(c.position().x, 1.0f);
}

}  // namespace
