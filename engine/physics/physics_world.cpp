/*
 * Steps a Bullet dynamics world and keeps it matched to the scene's bodies, colliders and joints.
 * Registration only lists a component and raises a dirty flag; the next step, ray cast or overlap
 * query then builds what changed through sync. A step runs in a set order: sync, copy poses and
 * pending pushes in, simulate while the dispatcher records trigger touches, write poses back, then
 * compare touches with the last step's and call the behaviours. The sorted touch list of the last
 * step serves twice, to tell new pairs from old ones and to answer for pairs at rest.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/ragdoll_joint.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {

// The user index says which type the user pointer holds, so it must be set together with the
// pointer; the casts below rely on it. An object with neither tag yields no body and no collider.
constexpr int kBodyTag = 1;
constexpr int kColliderTag = 2;
// A pair touches while one of its points lies within this distance.
constexpr float kTouchDistance = 0.01f;
// Size of the contact arrays below; further points of a pair are dropped, and the pair still
// counts as touching.
constexpr int kMaxPoints = 4;
// Bodies whose smallest half-thickness is under this sweep by default (CollisionDetection).
constexpr float kSmallPiece = 0.15f;

// Bullet's quaternion constructor takes w last and glm's takes it first, so the argument order
// differs between the two directions. All arguments are plain scalars, so a mix-up would still
// compile.
btVector3 bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
glm::vec3 gl(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
btTransform bt(const glm::vec3& p, const glm::quat& q) { return btTransform(bt(q), bt(p)); }

// Replaces Bullet's product of the two values: frictions 0.6 and 0.2 give 0.4 here, where the
// product would be 0.12.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Gives the body an object moves with: its own for a body object, the attached one for a
// standalone collider, and null for a static collider.
Rigidbody* bodyOf(const btCollisionObject* o) {
    if (o->getUserIndex() == kBodyTag) return static_cast<Rigidbody*>(o->getUserPointer());
    if (o->getUserIndex() == kColliderTag) return static_cast<Collider*>(o->getUserPointer())->attachedRigidbody();
    return nullptr;
}

bool isTriggerObject(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderTag && static_cast<Collider*>(o->getUserPointer())->isTrigger();
}

// Content drag slows a body as v /= 1 + dt * drag per step; Bullet wants a per-second fraction.
btScalar damping(float drag, float dt) {
    // Bullet multiplies the velocity by (1 - damping)^dt in a step, so the formula is solved for
    // that to equal 1 / (1 + dt * drag). With dt 0.02 and drag 5 the step factor is 1 / 1.1, about
    // 0.909, and the damping is 1 - 1.1^-50, about 0.991. The negated test also sends NaN to zero.
    if (!(drag > 0.0f)) return 0;
    return btScalar(1.0 - std::pow(1.0 + double(dt) * drag, -1.0 / double(dt)));
}

// Which pairs may meet: never two colliders of one body; a trigger meets anything that moves with
// a body; two solids meet when at least one belongs to a dynamic body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        Rigidbody* ra = bodyOf(a);
        Rigidbody* rb = bodyOf(b);
        if (ra && ra == rb) return false;
        // Two static triggers never pair, since nothing could carry one into the other.
        if (isTriggerObject(a) || isTriggerObject(b)) return ra || rb;
        // Standalone solids are static and kinematic bodies are excluded here, so a kinematic body
        // against a wall makes no pair and causes no contact call.
        const bool dynA = a->getUserIndex() == kBodyTag && !a->isStaticOrKinematicObject();
        const bool dynB = b->getUserIndex() == kBodyTag && !b->isStaticOrKinematicObject();
        return dynA || dynB;
    }
};

// The key holds the lower id in its upper 32 bits and the higher id below, so a pair has one key
// whichever object Bullet names first: ids 3 and 7 give 3 * 2^32 + 7. Pairs found by the trigger
// test have zero points. In the list of the last step a and b can be null after a collider has
// left, but the key stays.
struct TouchPair {
    std::uint64_t key = 0;
    Collider* a = nullptr;  // lower id
    Collider* b = nullptr;
    int points = 0;
    ContactPoint contact[kMaxPoints];  // as seen from A
};

// Holds references that are looked up again at delivery, because an earlier call-in may have
// destroyed either collider.
struct Event {
    Ref<Collider> a, b;
    int points = 0;
    ContactPoint contact[kMaxPoints];
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
    Collider* hitCollider = nullptr;

    // Decides what a ray can hit: a solid that takes part in the simulation and is not on the
    // ignored layer. Triggers let rays through.
    static bool passes(const Collider* c) {
        return c && !c->isTrigger() && c->participating() && c->object().layer() != kIgnoreRaycastLayer;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == kColliderTag) return passes(static_cast<const Collider*>(o->getUserPointer()));
        // A body is let through whole, because which of its solids the ray meets is known only in
        // addSingleResult, where the filter is applied again.
        return o->getUserIndex() == kBodyTag;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = nullptr;
        const btCollisionObject* o = r.m_collisionObject;
        if (o->getUserIndex() == kColliderTag) {
            c = static_cast<Collider*>(o->getUserPointer());
        } else if (o->getUserIndex() == kBodyTag) {
            const auto& solids = static_cast<Rigidbody*>(o->getUserPointer())->colliders();
            // A convex child of a compound is reported by its index, which matches the order of
            // the solids. A body that uses its only shape directly gives no shape info and takes
            // entry 0.
            int i = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
            if (i < 0 || i >= int(solids.size())) i = 0;
            if (!solids.empty()) c = solids[std::size_t(i)];
        }
        // Returning the current fraction leaves the ray as long as it was, so a filtered solid
        // does not hide what lies behind it.
        if (!passes(c)) return m_closestHitFraction;
        hitCollider = c;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

// World pose of a collider's volume: its object's pose with the scaled center offset.
void colliderPose(const Collider& c, glm::vec3& pos, glm::quat& rot, glm::vec3* scaleOut = nullptr) {
    const Transform& t = c.transform();
    t.worldPose(pos, rot);
    const glm::vec3 scale = t.lossyScale();
    // The offset is scaled in the object's space first and turned afterwards. Center (1, 0, 0)
    // with scale (2, 1, 1) and a quarter turn about z lands at (0, 2, 0) from the object.
    pos += rot * (scale * c.center());
    if (scaleOut) *scaleOut = scale;
}

// The search starts at the object itself. A body that is switched off is passed over, so its
// colliders fall to the next participating body above it, or become static if there is none.
Rigidbody* nearestBody(Object* o) {
    for (; o; o = o->parent())
        if (Rigidbody* b = o->getComponent<Rigidbody>(); b && b->participating()) return b;
    return nullptr;
}

int depthOf(const Object& o) {
    int d = 0;
    for (const Object* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace

namespace {

// Records a touch without contact points. It does not look for duplicates; collectAndDeliver
// merges entries with equal keys.
void addTouch(std::vector<TouchPair>& out, Collider* c0, Collider* c1) {
    if (!c0 || !c1 || c0 == c1) return;
    Collider* a = c0->physicsId() < c1->physicsId() ? c0 : c1;
    Collider* b = a == c0 ? c1 : c0;
    TouchPair p;
    p.key = (std::uint64_t(a->physicsId()) << 32) | b->physicsId();
    p.a = a;
    p.b = b;
    out.push_back(p);
}

// Tells whether an object holds something that cannot be treated as a btConvexShape. In a compound
// a nested compound also counts, such as the empty one a mesh without triangles gives. A bare
// compound with no children returns false and then offers nothing to test.
bool isConcaveObject(const btCollisionObject* o) {
    const btCollisionShape* s = o->getCollisionShape();
    if (s->isConcave()) return true;
    if (s->isCompound()) {
        auto* c = static_cast<const btCompoundShape*>(s);
        for (int i = 0; i < c->getNumChildShapes(); ++i)
            if (!c->getChildShape(i)->isConvex()) return true;
    }
    return false;
}

// Pairs with a trigger need only "overlapping or not", which a separating-axis or GJK distance
// query answers far more cheaply than a full contact manifold. Pairs where nothing moved are not
// tested again: they touch now exactly when they touched at the last step.
struct TriggerAwareDispatcher : btCollisionDispatcher {
    explicit TriggerAwareDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
        setNearCallback(&nearCallback);
    }
    // Set only while the world is stepping; when null, nearCallback records no trigger touches.
    std::vector<TouchPair>* touches = nullptr;
    const std::vector<TouchPair>* previous = nullptr;  // sorted by key

    // Binary search by key, so the last step's list must be sorted. Clearing the pointers of a
    // removed collider does not disturb the order, because the keys stay.
    bool touchedBefore(const Collider* x, const Collider* y) const {
        if (!previous || !x || !y) return false;
        const Collider* a = x->physicsId() < y->physicsId() ? x : y;
        const Collider* b = a == x ? y : x;
        const std::uint64_t key = (std::uint64_t(a->physicsId()) << 32) | b->physicsId();
        auto it = std::lower_bound(previous->begin(), previous->end(), key,
                                   [](const TouchPair& p, std::uint64_t k) { return p.key < k; });
        return it != previous->end() && it->key == key;
    }

    // Separating-axis test of two boxes (half extents with margins), within SLACK of each other.
    static bool boxesOverlap(const btBoxShape* sa, const btTransform& ta, const btBoxShape* sb, const btTransform& tb,
                             btScalar slack = kTouchDistance) {
        // Half the slack goes on each box, so the two together tolerate a gap of the full slack
        // along a face axis: 0.01 adds 0.005 to each.
        const btVector3 ea = sa->getHalfExtentsWithMargin() + btVector3(1, 1, 1) * (slack * 0.5f);
        const btVector3 eb = sb->getHalfExtentsWithMargin() + btVector3(1, 1, 1) * (slack * 0.5f);
        const btMatrix3x3& A = ta.getBasis();
        const btMatrix3x3& B = tb.getBasis();
        // R = A^T B, and the centre offset in A's frame.
        btMatrix3x3 R = A.transposeTimes(B);
        // In Bullet a vector times a matrix multiplies by the transpose, which for a rotation is
        // the inverse.
        const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * A;
        btScalar absR[3][3];
        // The small term covers nearly parallel edges: their cross product is close to zero, and
        // rounding could otherwise make that axis look like a gap.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) absR[i][j] = btFabs(R[i][j]) + btScalar(1e-6);
        // Face axes of the first box. For two aligned unit boxes with slack 0.01 each side reaches
        // 0.505, so centres 1.005 apart pass this axis and centres 1.02 apart are separated.
        for (int i = 0; i < 3; ++i) {
            const btScalar rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
            if (btFabs(t[i]) > ea[i] + rb) return false;
        }
        // Face axes of the second box, with the offset projected onto each of them.
        for (int j = 0; j < 3; ++j) {
            const btScalar ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
            const btScalar d = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
            if (btFabs(d) > ra + eb[j]) return false;
        }
        // The nine cross products of one edge from each box. Without them, boxes that pass each
        // other edge to edge would count as overlapping. Each axis is perpendicular to its two
        // source edges, so only the other two extents of each box enter the sums.
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            for (int j = 0; j < 3; ++j) {
                const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                const btScalar ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
                const btScalar rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
                const btScalar d = t[i2] * R[i1][j] - t[i1] * R[i2][j];
                if (btFabs(d) > ra + rb) return false;
            }
        }
        return true;
    }

    // Boxes and spheres against their own kind take a direct test; other convex pairs go through
    // GJK. There the margins are taken off the measured distance: a sphere of radius 0.5 and a box
    // with margin 0.04 whose cores are 0.545 apart leave 0.005, which touches at slack 0.01.
    static bool overlap(const btConvexShape* sa, const btTransform& ta, const btConvexShape* sb, const btTransform& tb,
                        btScalar slack = kTouchDistance) {
        const int typeA = sa->getShapeType(), typeB = sb->getShapeType();
        if (typeA == BOX_SHAPE_PROXYTYPE && typeB == BOX_SHAPE_PROXYTYPE)
            return boxesOverlap(static_cast<const btBoxShape*>(sa), ta, static_cast<const btBoxShape*>(sb), tb, slack);
        if (typeA == SPHERE_SHAPE_PROXYTYPE && typeB == SPHERE_SHAPE_PROXYTYPE) {
            // A Bullet sphere reports its radius as its margin, so the two margins add up to the
            // touching distance.
            const btScalar r = sa->getMargin() + sb->getMargin() + slack;
            return (ta.getOrigin() - tb.getOrigin()).length2() <= r * r;
        }
        btGjkEpaSolver2::sResults r;
        const btVector3 guess = tb.getOrigin() - ta.getOrigin();
        if (!btGjkEpaSolver2::Distance(sa, ta, sb, tb, guess, r)) return true;  // cores overlap
        // The query measures the shapes without their margins (a sphere is its centre point).
        return r.distance - sa->getMargin() - sb->getMargin() <= slack;
    }

    // Bullet calls this for each pair the broadphase keeps. Trigger pairs between convex shapes
    // are answered here and get no manifold, so their touches reach collectAndDeliver through the
    // list and not through the dispatcher.
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        const bool ta = isTriggerObject(a), tb = isTriggerObject(b);
        // Two solids need a full manifold for the solver to push them apart, and concave shapes
        // cannot go through the convex casts below. A trigger that meets a triangle mesh therefore
        // shows up later as manifold points.
        if ((!ta && !tb) || isConcaveObject(a) || isConcaveObject(b)) {
            btCollisionDispatcher::defaultNearCallback(pair, d, info);
            return;
        }
        auto& self = static_cast<TriggerAwareDispatcher&>(d);
        // The trigger side is a single convex shape; the other may carry several.
        btCollisionObject* trig = ta ? a : b;
        // When both are triggers the first plays the trigger; the second is then a single convex
        // shape as well.
        btCollisionObject* other = ta ? b : a;
        const auto* trigShape = static_cast<const btConvexShape*>(trig->getCollisionShape());
        const btCollisionShape* os = other->getCollisionShape();
        const int children = os->isCompound() ? static_cast<const btCompoundShape*>(os)->getNumChildShapes() : 1;
        if (!self.touches) return;
        Collider* tc = static_cast<Collider*>(trig->getUserPointer());
        // The activation states were set by prepareStep or by Bullet's own sleeping, so when both
        // are inactive neither side has moved.
        const bool test = trig->isActive() || other->isActive();
        for (int i = 0; i < children; ++i) {
            Collider* oc = colliderOfChild(other, i);
            bool touching;
            if (test) {
                const btConvexShape* cs;
                btTransform ct = other->getWorldTransform();
                if (os->isCompound()) {
                    auto* comp = static_cast<const btCompoundShape*>(os);
                    cs = static_cast<const btConvexShape*>(comp->getChildShape(i));
                    // Child transforms are relative to the body's centre of mass, which is where
                    // the body's world transform sits.
                    ct = ct * comp->getChildTransform(i);
                } else {
                    cs = static_cast<const btConvexShape*>(os);
                }
                touching = overlap(trigShape, trig->getWorldTransform(), cs, ct);
            } else {
                // A resting pair must still be entered in this step's list. If it were left out,
                // it would look new on waking and be reported as entering a second time.
                touching = self.touchedBefore(tc, oc);
            }
            if (touching) addTouch(*self.touches, tc, oc);
        }
    }
    // Defined further down, after the lookup it forwards to.
    static Collider* colliderOfChild(const btCollisionObject* o, int childIndex);
};

}  // namespace

// Bullet's default pools hold 4096 contact manifolds and as many pair algorithms, megabytes that
// are set up when the world is made; a stage uses a few hundred. Past the pools Bullet allocates.
namespace {
btDefaultCollisionConstructionInfo poolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}
}  // namespace

// The declaration order matters: the world keeps pointers to the configuration, dispatcher,
// broadphase and solver, so it has to be built after them and destroyed before them.
struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config{poolSizes()};
    TriggerAwareDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    std::vector<Rigidbody*> bodies;   // depth, then id: parents write back before children
    std::vector<Collider*> colliders; // id order
    std::vector<RagdollJoint*> joints;
    // Swapped after each step, so both lists keep their memory. Once a step is over, previous is
    // sorted by key and holds each pair once.
    std::vector<TouchPair> previous, current;
    std::vector<Event> events;
    std::vector<Behaviour*> receivers;
    // Used to work out damping when a body is built; the initial value serves a query that syncs
    // before the first step.
    float lastDt = 0.02f;
};

PhysicsWorld::PhysicsWorld(World& world) : System(world), impl_(std::make_unique<Impl>()) {
    // These two callbacks are Bullet globals, so they apply to every Bullet world in the process.
    gCalculateCombinedFrictionCallback = &averageFriction;
    gCalculateCombinedRestitutionCallback = &averageRestitution;
    impl_->world.setGravity(bt(gravity_));
    // Set before any object is added, because the filter is asked when a pair is created and not
    // again while the pair lasts.
    impl_->world.getPairCache()->setOverlapFilterCallback(&impl_->filter);
}

PhysicsWorld::~PhysicsWorld() {
    // Constraints go first, as they refer to the bodies. Clearing physics_ on each component keeps
    // its later removal from reaching into a world that is gone.
    for (RagdollJoint* j : impl_->joints) {
        if (j->inWorld_) impl_->world.removeConstraint(j->constraint_.get());
        j->constraint_.reset();
        j->inWorld_ = false;
        j->physics_ = nullptr;
    }
    for (Collider* c : impl_->colliders) {
        dropStandalone(*c);
        c->physics_ = nullptr;
    }
    for (Rigidbody* b : impl_->bodies) {
        dropBody(*b);
        b->physics_ = nullptr;
    }
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    gravity_ = g;
    impl_->world.setGravity(bt(g));
    // Bullet's own call passes the new gravity to active bodies only. Sleeping ones are set here
    // and woken, or they would stay at rest under the old value. Bodies outside the world get it
    // when they are built.
    for (Rigidbody* b : impl_->bodies)
        if (b->inWorld_ && b->useGravity_) {
            b->body_->setGravity(bt(g));
            b->body_->activate(true);
        }
}

// --- registration --------------------------------------------------------------------------

void PhysicsWorld::add(Rigidbody& body) {
    // Adding twice is a no-op. Nothing is built here; the body enters Bullet at the next sync.
    if (body.physics_) return;
    body.physics_ = this;
    // Bodies, colliders and joints draw from one counter, so an id is not shared between them.
    body.id_ = nextId_++;
    impl_->bodies.push_back(&body);
    dirty_ = true;
}

void PhysicsWorld::remove(Rigidbody& body) {
    if (body.physics_ != this) return;
    // Joints and colliders let go of the body before it is freed.
    for (RagdollJoint* j : impl_->joints)
        if (j->child_ == &body || j->parent_ == &body) {
            if (j->inWorld_) impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            j->inWorld_ = false;
            j->child_ = j->parent_ = nullptr;
        }
    for (Collider* c : impl_->colliders)
        if (c->attached_ == &body) {
            // The collider belongs to no body until the next sync looks for one again. With
            // inCompound_ cleared, a body that takes it over is sure to be rebuilt.
            c->attached_ = nullptr;
            c->inCompound_ = false;
        }
    dropBody(body);
    // The Bullet body goes before the compound, because it holds a plain pointer to its shape.
    body.body_.reset();
    body.compound_.reset();
    body.solids_.clear();
    body.physics_ = nullptr;
    std::erase(impl_->bodies, &body);
    dirty_ = true;
}

void PhysicsWorld::add(Collider& collider) {
    if (collider.physics_) return;
    collider.physics_ = this;
    // A collider that is removed and added again gets a new number, so touches it had before count
    // as new ones.
    collider.id_ = nextId_++;
    impl_->colliders.push_back(&collider);
    dirty_ = true;
}

void PhysicsWorld::remove(Collider& collider) {
    if (collider.physics_ != this) return;
    if (Rigidbody* b = collider.attached_; b && collider.inCompound_ && b->compound_) {
        // The shape goes now: the body must not keep a pointer to it until the next step. The
        // compound moves its last child into the gap; the list of solids mirrors that.
        auto it = std::find(b->solids_.begin(), b->solids_.end(), &collider);
        const int i = int(it - b->solids_.begin());
        if (it != b->solids_.end() && i < b->compound_->getNumChildShapes()) {
            // Out of the world until the next step rebuilds it: no pair may hold the old shape.
            dropBody(*b);
            // A body with one centred solid points straight at that solid's shape. It is turned
            // back to the compound here, so that it does not keep a pointer to the shape freed
            // below.
            if (b->body_) b->body_->setCollisionShape(b->compound_.get());
            b->compound_->removeChildShapeByIndex(i);
            // The same swap as in the compound: removing the first of A, B, C leaves C, B in both.
            // Lookups by child index depend on the two orders being equal.
            b->solids_[std::size_t(i)] = b->solids_.back();
            b->solids_.pop_back();
        }
        // Makes the next sync rebuild the body, since its centre of mass and inertia depended on
        // the solid that left.
        b->propsDirty_ = true;
    }
    // The object leaves the world first, then it is freed, and its shape last, because each of
    // these holds a plain pointer to the next.
    dropStandalone(collider);
    collider.standalone_.reset();
    collider.shape_.reset();
    collider.attached_ = nullptr;
    collider.inCompound_ = false;
    collider.physics_ = nullptr;
    std::erase(impl_->colliders, &collider);
    // Pairs remember it by id only from now on.
    for (TouchPair& p : impl_->previous)
        if (p.a == &collider || p.b == &collider) p.a = p.b = nullptr;
    dirty_ = true;
}

void PhysicsWorld::add(RagdollJoint& joint) {
    if (joint.physics_) return;
    joint.physics_ = this;
    joint.id_ = nextId_++;
    impl_->joints.push_back(&joint);
    dirty_ = true;
}

void PhysicsWorld::remove(RagdollJoint& joint) {
    if (joint.physics_ != this) return;
    // No dirty flag is raised, unlike in the other removals: the constraint leaves at once and no
    // body or shape has to be rebuilt.
    if (joint.inWorld_) impl_->world.removeConstraint(joint.constraint_.get());
    joint.constraint_.reset();
    joint.inWorld_ = false;
    joint.physics_ = nullptr;
    std::erase(impl_->joints, &joint);
}

int PhysicsWorld::bodyCount() const {
    int n = 0;
    for (Rigidbody* b : impl_->bodies) n += b->inWorld_ ? 1 : 0;
    return n;
}

// A collider counts once, whether it stands alone in the world or is part of a body's compound.
int PhysicsWorld::colliderCount() const {
    int n = 0;
    for (Collider* c : impl_->colliders) n += (c->inWorld_ || c->inCompound_) ? 1 : 0;
    return n;
}

// --- building ------------------------------------------------------------------------------

void PhysicsWorld::dropBody(Rigidbody& b) {
    if (!b.inWorld_) return;
    // A constraint must not outlive its bodies' place in the world.
    for (RagdollJoint* j : impl_->joints)
        if (j->inWorld_ && (j->child_ == &b || j->parent_ == &b)) {
            impl_->world.removeConstraint(j->constraint_.get());
            j->constraint_.reset();
            j->inWorld_ = false;
        }
    // The Bullet body is only taken out of the world, not freed, so rebuildBody can reuse it with
    // the velocity it has.
    if (b.body_) impl_->world.removeRigidBody(b.body_.get());
    b.inWorld_ = false;
}

void PhysicsWorld::dropStandalone(Collider& c) {
    if (c.inWorld_ && c.standalone_) impl_->world.removeCollisionObject(c.standalone_.get());
    c.inWorld_ = false;
}

void PhysicsWorld::rebuildBody(Rigidbody& b) {
    // Read before dropBody clears it. It decides further down whether the body keeps its current
    // velocity or starts with the pending one.
    const bool wasIn = b.inWorld_;
    dropBody(b);
    const bool kinematic = b.kinematic_;

    const glm::vec3 objPos = b.transform().position();
    const glm::quat objRot = b.transform().rotation();
    const glm::quat invRot = glm::inverse(objRot);

    // Poses of the solids relative to the body's object; the centre of mass is their mean.
    auto compound = std::make_unique<btCompoundShape>(false, int(b.solids_.size()));
    std::vector<btTransform> rel;
    rel.reserve(b.solids_.size());
    glm::vec3 com(0.0f);
    for (Collider* c : b.solids_) {
        glm::vec3 p;
        glm::quat q;
        colliderPose(*c, p, q);
        com += invRot * (p - objPos);
        rel.push_back(bt(invRot * (p - objPos), glm::normalize(invRot * q)));
    }
    // A plain mean that ignores the sizes of the solids: two at x = 0 and x = 2 give a centre at
    // 1, and their child offsets become -1 and +1. Without solids the centre stays at the object's
    // origin and the division is skipped.
    if (!b.solids_.empty()) com /= float(b.solids_.size());
    for (std::size_t i = 0; i < b.solids_.size(); ++i) {
        Collider& c = *b.solids_[i];
        const glm::vec3 scale = c.transform().lossyScale();
        // Bullet's triangle mesh shape is for bodies that are not dynamic, so a dynamic body asks
        // for convex shapes. Switching kinematic on or off therefore rebuilds the shapes too.
        const bool convex = !kinematic;
        if (!c.shape_ || c.shapeDirty_ || c.shapeScale_ != scale || c.shapeConvex_ != convex) {
            // The old shape may still sit in the body's previous compound, which goes below.
            c.shape_ = c.makeShape(scale, convex);
            c.shapeScale_ = scale;
            c.shapeConvex_ = convex;
            c.shapeDirty_ = false;
        }
        btTransform t = rel[i];
        t.setOrigin(t.getOrigin() - bt(com));
        // Children are added in the order of the solids. Ray hits and contacts are traced back to
        // a collider by this index.
        compound->addChildShape(t, c.shape_.get());
        c.inCompound_ = true;
    }
    b.com_ = com;

    // One collider on the body's own axes is used as it is: the compound costs in every pair.
    btCollisionShape* shape = compound.get();
    if (compound->getNumChildShapes() == 1) {
        const btTransform& t = compound->getChildTransform(0);
        // The offset must be under a millionth of a unit and the turn almost none. The absolute
        // value of w is used because q and -q are the same rotation.
        const btQuaternion r = t.getRotation();
        if (t.getOrigin().length2() < btScalar(1e-12) && std::fabs(r.w()) > btScalar(1.0 - 1e-6))
            shape = compound->getChildShape(0);
    }
    // Bullet reads a mass of zero as immovable, so a dynamic body gets at least 0.0001.
    const btScalar mass = kinematic ? btScalar(0) : btScalar(std::max(b.mass_, 1e-4f));
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        // Without a solid there is no volume to take inertia from, and zero inertia would stop the
        // body from turning. A tenth of the mass stands in: mass 2 gives 0.2 on each axis.
        if (compound->getNumChildShapes() > 0) shape->calculateLocalInertia(mass, inertia);
        else inertia = btVector3(mass, mass, mass) * btScalar(0.1);
    }

    // Bullet places a body by its centre of mass, so the offset is added here and taken off again
    // in writeBack.
    const btTransform pose = bt(objPos + objRot * com, objRot);
    if (!b.body_) {
        // No motion state is passed; poses are exchanged directly through the world transform.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        b.body_ = std::make_unique<btRigidBody>(info);
        b.body_->setUserPointer(&b);
        b.body_->setUserIndex(kBodyTag);
    } else {
        // The body must point at the new shape before the old compound is released below.
        b.body_->setCollisionShape(shape);
        b.body_->setMassProps(mass, inertia);
    }
    b.compound_ = std::move(compound);  // the previous compound (if any) is freed here
    btRigidBody& body = *b.body_;
    body.setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the step between this transform and the
    // world transform. Making them equal means that being placed pushes nothing.
    body.setInterpolationWorldTransform(pose);

    // A mass of zero makes Bullet set the static flag as well, so both flags are cleared before
    // the kinematic one is chosen.
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    // The world-space inertia depends on the orientation and the mass, so this follows both.
    body.updateInertiaTensor();

    // A body entering the world takes the velocity stored for it while it was out, once; a
    // kinematic one drops it. A dynamic body that was already in keeps its motion through the
    // rebuild.
    if (!wasIn) {
        body.setLinearVelocity(kinematic ? btVector3(0, 0, 0) : bt(b.pendingVelocity_));
        body.setAngularVelocity(kinematic ? btVector3(0, 0, 0) : bt(b.pendingAngular_));
        body.setInterpolationLinearVelocity(body.getLinearVelocity());
        body.setInterpolationAngularVelocity(body.getAngularVelocity());
        b.pendingVelocity_ = b.pendingAngular_ = glm::vec3(0.0f);
    } else if (kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    // Pending forces are not lost by this: prepareStep applies them after sync.
    body.clearForces();

    // Material of the first solid stands for the body.
    const PhysicsMaterial defaults;
    const PhysicsMaterial* m = &defaults;
    if (!b.solids_.empty() && b.solids_.front()->material()) m = b.solids_.front()->material().get();
    // Bullet keeps one friction value per object, and the dynamic one is used.
    body.setFriction(m->dynamicFriction);
    body.setRestitution(m->bounciness);
    body.setDamping(damping(b.drag_, impl_->lastDt), damping(b.angularDrag_, impl_->lastDt));

    // A factor of 0 cancels motion along or about that axis: with only position z frozen the
    // linear factor is (1, 1, 0).
    const int mask = b.constraints_;
    body.setLinearFactor(btVector3(mask & kFreezePositionX ? 0 : 1, mask & kFreezePositionY ? 0 : 1,
                                   mask & kFreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(mask & kFreezeRotationX ? 0 : 1, mask & kFreezeRotationY ? 0 : 1,
                                    mask & kFreezeRotationZ ? 0 : 1));
    // The reference that writeBack restores for frozen position z and fully frozen rotation.
    b.lockedPos_ = objPos;
    b.lockedRot_ = objRot;
    b.lastKinematicPos_ = objPos;
    b.preStepVelocity_ = gl(body.getLinearVelocity());

    // Small bodies sweep a sphere when they move fast, so they do not pass through thin pieces;
    // a sweep costs a cast against the world, which larger bodies do not need.
    body.setCcdMotionThreshold(0);
    if (!kinematic && b.compound_->getNumChildShapes() > 0 && b.collisionDetection_ != CollisionDetection::Discrete) {
        btVector3 mn, mx;
        body.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 ext = (mx - mn) * btScalar(0.5);
        // Half extents 0.1, 0.1 and 0.02 give r = 0.02: the body sweeps once it moves more than
        // 0.01 in a step, with a sphere of radius 0.016. The floor of 0.01 keeps the threshold
        // above zero, which Bullet takes as off.
        const btScalar r = std::max(btScalar(0.01), std::min(ext.x(), std::min(ext.y(), ext.z())));
        if (b.collisionDetection_ == CollisionDetection::Continuous || r < btScalar(kSmallPiece)) {
            body.setCcdMotionThreshold(r * btScalar(0.5));
            body.setCcdSweptSphereRadius(r * btScalar(0.8));
        }
    }

    // The groups let everything through, so PairFilter alone decides. It is asked as the pairs
    // form, which is why a body changing between kinematic and dynamic is taken out and added
    // again.
    impl_->world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    // This follows the add, because adding a body gives it the world's gravity unless the flag
    // forbids it.
    if (b.useGravity_ && !kinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(bt(gravity_));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    body.activate(true);

    b.builtKinematic_ = kinematic;
    b.inWorld_ = true;
    b.propsDirty_ = false;
    // Notes the Transform as it stands, so the next step does not take this pose for an edit made
    // from outside.
    b.written_ = true;
    b.writtenLocalPos_ = b.transform().localPosition();
    b.writtenLocalRot_ = b.transform().localRotation();
    b.seen_ = true;
    b.seenRevision_ = b.transform().revision();
}

void PhysicsWorld::placeStandalone(Collider& c) {
    const bool trigger = c.isTrigger_;
    // Sync sends attached solids into a compound instead, so an attached collider that arrives
    // here is a trigger riding on a body.
    const bool moving = c.attached_ != nullptr;
    const glm::vec3 scale = c.transform().lossyScale();
    // Triggers are convex so that they meet triangle meshes too.
    const bool convex = trigger;
    bool rebuild = !c.standalone_;
    if (!c.shape_ || c.shapeDirty_ || c.shapeScale_ != scale || c.shapeConvex_ != convex || c.inCompound_) {
        // The object must be out of the world before its shape is replaced, since it points at the
        // old one.
        dropStandalone(c);
        c.shape_ = c.makeShape(scale, convex);
        c.shapeScale_ = scale;
        c.shapeConvex_ = convex;
        c.shapeDirty_ = false;
        c.inCompound_ = false;
        rebuild = true;
    }
    int flags = moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Touches are still detected, but the solver does not act on them.
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // New flags need a fresh entry into the world, because existing pairs were filtered by the old
    // ones.
    if (c.standalone_ && c.standalone_->getCollisionFlags() != flags) rebuild = true;
    const PhysicsMaterial defaults;
    const PhysicsMaterial* m = c.material() ? c.material().get() : &defaults;
    // When only the material can differ, the object stays where it is and its pairs survive; pose
    // changes are picked up by prepareStep.
    if (c.inWorld_ && !rebuild) {
        c.standalone_->setFriction(m->dynamicFriction);
        c.standalone_->setRestitution(m->bounciness);
        return;
    }

    dropStandalone(c);
    if (!c.standalone_) {
        c.standalone_ = std::make_unique<btCollisionObject>();
        c.standalone_->setUserPointer(&c);
        c.standalone_->setUserIndex(kColliderTag);
    }
    btCollisionObject& o = *c.standalone_;
    o.setCollisionShape(c.shape_.get());
    o.setCollisionFlags(flags);
    o.setFriction(m->dynamicFriction);
    o.setRestitution(m->bounciness);
    glm::vec3 p;
    glm::quat q;
    colliderPose(c, p, q);
    o.setWorldTransform(bt(p, q));
    o.setInterpolationWorldTransform(o.getWorldTransform());
    // The baseline that prepareStep compares with to tell whether the collider moved.
    c.lastPos_ = p;
    c.lastRot_ = q;
    c.seen_ = true;
    c.seenRevision_ = c.transform().revision();
    impl_->world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    o.forceActivationState(ACTIVE_TAG);
    // prepareStep sets the activation state anew in each step, so this flag is what carries the
    // wake-up to the next one.
    c.awakeNext_ = true;
    c.inWorld_ = true;
}

void PhysicsWorld::dropJoints() {
    // Joints that no longer fit (switched off, hidden, or joined to another body now) let go;
    // the others keep acting, with their solver state, across the resync.
    for (RagdollJoint* j : impl_->joints) {
        if (!j->inWorld_) continue;
        // A joint that no longer takes part leaves both at null. An acting joint has a real child,
        // so the comparison below then fails and the joint is released.
        Rigidbody* child = nullptr;
        Rigidbody* parent = nullptr;
        if (j->alive() && j->enabled() && j->object().activeInHierarchy() && !j->object().destroying()) {
            child = j->object().getComponent<Rigidbody>();
            parent = j->connectedBody.get();
            if (!parent) parent = nearestBody(j->object().parent());
        }
        if (child == j->child_ && parent == j->parent_) continue;
        impl_->world.removeConstraint(j->constraint_.get());
        j->constraint_.reset();
        j->inWorld_ = false;
    }
}

void PhysicsWorld::buildJoints() {
    for (RagdollJoint* j : impl_->joints) {
        if (j->inWorld_) continue;
        j->child_ = j->parent_ = nullptr;
        if (!j->alive() || !j->enabled() || !j->object().activeInHierarchy() || j->object().destroying()) continue;
        Rigidbody* child = j->object().getComponent<Rigidbody>();
        Rigidbody* parent = j->connectedBody.get();
        if (!parent) parent = nearestBody(j->object().parent());
        // Both bodies must already be in the world, so this runs after sync has built them. A
        // joint that fails here is tried again at the next sync that finds the world dirty.
        if (!child || !parent || child == parent || !child->inWorld_ || !parent->inWorld_) continue;
        j->child_ = child;
        j->parent_ = parent;
        // The frames are kept relative to the bodies' objects, not to their centres of mass: a
        // body's centre moves with its set of solids (a bone's collider switched on when it goes
        // limp), and a frame cached against the old centre would pull the bones apart.
        const btTransform cb = child->body_->getWorldTransform() * btTransform(btQuaternion::getIdentity(), bt(-child->com_));
        const btTransform pb = parent->body_->getWorldTransform() * btTransform(btQuaternion::getIdentity(), bt(-parent->com_));
        // The frames are measured once, at the first build, and kept. A joint that is dropped and
        // rebuilt while the limbs are bent still refers to the pose it first had.
        if (!j->framesReady_) {
            const glm::quat objRot = j->transform().rotation();
            // An axis too short to normalise falls back to x.
            glm::vec3 axis = glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : glm::vec3(1, 0, 0);
            // Cone-twist twists about its frame's x, a hinge turns about its frame's z.
            const glm::vec3 frameAxis = j->type == RagdollJoint::Type::Hinge ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
            glm::quat basis(1, 0, 0, 0);
            const float d = glm::dot(frameAxis, axis);
            // Finds the shortest turn from the frame's axis to the joint's. A hinge with axis x
            // has d = 0 and cross product y, so (1, 0, 1, 0) normalised is a quarter turn about y,
            // taking z to x. For opposite axes that formula gives a zero quaternion, so a half
            // turn about y is used, which is perpendicular to both x and z. Nearly equal axes need
            // no turn.
            if (d < -0.999999f) basis = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
            else if (d < 0.999999f) {
                const glm::vec3 cr = glm::cross(frameAxis, axis);
                basis = glm::normalize(glm::quat(1.0f + d, cr.x, cr.y, cr.z));
            }
            const btTransform jointWorld = bt(j->transform().position(), glm::normalize(objRot * basis));
            // The same world frame is expressed in each body's object space, so the two halves
            // coincide in the pose at hand.
            const btTransform inChild = cb.inverse() * jointWorld;
            const btTransform inParent = pb.inverse() * jointWorld;
            j->childFramePos_ = gl(inChild.getOrigin());
            j->childFrameRot_ = gl(inChild.getRotation());
            j->parentFramePos_ = gl(inParent.getOrigin());
            j->parentFrameRot_ = gl(inParent.getRotation());
            j->framesReady_ = true;
        }
        // Bullet wants frames relative to the centres of mass, so the current offsets are applied
        // now, on each build. The parent is body A and the child is body B throughout.
        const btTransform frameA = btTransform(btQuaternion::getIdentity(), bt(-parent->com_)) *
                                   bt(j->parentFramePos_, j->parentFrameRot_);
        const btTransform frameB = btTransform(btQuaternion::getIdentity(), bt(-child->com_)) *
                                   bt(j->childFramePos_, j->childFrameRot_);
        const float rad = kDeg2Rad;
        btRigidBody& ra = *parent->body_;
        btRigidBody& rb = *child->body_;
        switch (j->type) {
        case RagdollJoint::Type::Hinge: {
            auto h = std::make_unique<btHingeConstraint>(ra, rb, frameA, frameB, false);
            // The limits are kept in degrees and Bullet expects radians.
            h->setLimit(j->low * rad, j->high * rad);
            j->constraint_ = std::move(h);
            break;
        }
        case RagdollJoint::Type::Fixed:
            j->constraint_ = std::make_unique<btFixedConstraint>(ra, rb, frameA, frameB);
            break;
        case RagdollJoint::Type::ConeTwist:
        default: {
            auto c = std::make_unique<btConeTwistConstraint>(ra, rb, frameA, frameB);
            c->setLimit(j->swing1 * rad, j->swing2 * rad, j->twist * rad);
            j->constraint_ = std::move(c);
            break;
        }
        }
        // True turns off collisions between the two joined bodies, whose shapes often overlap at
        // the joint.
        impl_->world.addConstraint(j->constraint_.get(), true);
        j->inWorld_ = true;
    }
}

// The order of stages matters: colliders must know their body before the solids are gathered,
// bodies must be built before standalone objects are placed, and joints come last because they
// need both bodies in the world. With nothing marked dirty the call returns at once, so queries
// can make it freely.
void PhysicsWorld::sync() {
    if (!dirty_) return;
    dirty_ = false;
    dropJoints();

    for (Collider* c : impl_->colliders) c->attached_ = c->participating() ? nearestBody(&c->object()) : nullptr;

    // Depth first, because writeBack must handle parents before children. The id breaks ties, so
    // the order does not depend on addresses or on the previous order.
    for (Rigidbody* b : impl_->bodies) b->depth_ = depthOf(b->object());
    std::stable_sort(impl_->bodies.begin(), impl_->bodies.end(), [](const Rigidbody* x, const Rigidbody* y) {
        return x->depth_ != y->depth_ ? x->depth_ < y->depth_ : x->id_ < y->id_;
    });

    std::vector<Collider*> solids;
    for (Rigidbody* b : impl_->bodies) {
        if (!b->participating()) {
            if (b->inWorld_) {
                dropBody(*b);
                // Velocity is not carried over a switch-off: the body comes back at rest unless a
                // new velocity is stored while it is out.
                b->pendingVelocity_ = b->pendingAngular_ = glm::vec3(0.0f);
            }
            for (Collider* c : b->solids_) c->inCompound_ = false;
            b->solids_.clear();
            continue;
        }
        // Solids are gathered in id order each time, so comparing the lists finds real changes and
        // not mere reordering.
        solids.clear();
        for (Collider* c : impl_->colliders)
            if (c->attached_ == b && !c->isTrigger_) solids.push_back(c);
        bool rebuild = !b->inWorld_ || solids != b->solids_ || b->builtKinematic_ != b->kinematic_ || b->propsDirty_;
        for (Collider* c : solids) rebuild = rebuild || c->shapeDirty_ || !c->inCompound_;
        if (!rebuild) continue;
        // Colliders leaving the body are released here; rebuildBody sets the flag again for those
        // that stay.
        for (Collider* c : b->solids_) c->inCompound_ = false;
        // A collider joining the body stops being a standalone object before its shape is reused.
        for (Collider* c : solids) dropStandalone(*c);
        b->solids_ = solids;
        rebuildBody(*b);
    }

    for (Collider* c : impl_->colliders) {
        if (!c->participating()) {
            dropStandalone(*c);
            c->inCompound_ = false;
            continue;
        }
        // Solids of a body were handled with the body, so just a leftover standalone object has to
        // go.
        if (c->attached_ && !c->isTrigger_) {
            dropStandalone(*c);
            continue;
        }
        placeStandalone(*c);
    }
    buildJoints();
    const PhysicsMaterial defaults;
    for (Rigidbody* b : impl_->bodies) {
        if (!b->inWorld_) continue;
        // Materials may have changed without a rebuild; the first solid's stands for the body.
        const PhysicsMaterial* m = &defaults;
        if (!b->solids_.empty() && b->solids_.front()->material()) m = b->solids_.front()->material().get();
        b->body_->setFriction(m->dynamicFriction);
        b->body_->setRestitution(m->bounciness);
        // Structure changed: let resting bodies notice what went away.
        if (!b->builtKinematic_) b->body_->activate(true);
    }
}

// --- stepping ------------------------------------------------------------------------------

void PhysicsWorld::prepareStep(float dt) {
    // Only what moved is looked at: a Transform's revision tells whether its world pose or scale
    // may have changed since the simulation last took it in.
    // A rescaled solid (a scale punch) has its shape rebuilt at the next step.
    auto checkScales = [this](const Rigidbody& b) {
        for (Collider* c : b.solids_) {
            const Transform& ct = c->transform();
            const std::uint32_t rev = ct.revision();
            if (c->seen_ && c->seenRevision_ == rev) continue;
            c->seen_ = true;
            c->seenRevision_ = rev;
            // The shape remembers the scale it was built with. Sync has already run for this step,
            // so the flags set here are for the next one.
            if (ct.lossyScale() != c->shapeScale_) {
                c->shapeDirty_ = true;
                dirty_ = true;
            }
        }
    };
    for (Rigidbody* b : impl_->bodies) {
        if (!b->inWorld_) continue;
        btRigidBody& body = *b->body_;
        Transform& t = b->transform();
        if (b->builtKinematic_) {
            const bool swept = b->hasMovePos_ || b->hasMoveRot_;
            if (!swept && b->seen_ && b->seenRevision_ == t.revision()) {
                // Still, and placed where the simulation has it already.
                b->preStepVelocity_ = glm::vec3(0.0f);
                checkScales(*b);
                continue;
            }
            glm::vec3 p;
            glm::quat q;
            if (!swept) t.worldPose(p, q);
            else {
                p = b->hasMovePos_ ? b->movePos_ : t.position();
                q = b->hasMoveRot_ ? b->moveRot_ : t.rotation();
            }
            // Most bones' shapes sit on their own origin: no offset to turn.
            const btTransform pose = bt(b->com_ == glm::vec3(0.0f) ? p : p + q * b->com_, q);
            // A move sweeps: Bullet derives the pushing velocity from the last pose to this one.
            // Following a Transform edit is a placement and pushes nothing. A still kinematic
            // body may sleep, so that what rests on it can sleep too.
            const btTransform& cur = body.getWorldTransform();
            if (swept || !(cur.getOrigin() == pose.getOrigin()) || !(cur.getBasis() == pose.getBasis()))
                body.activate(true);
            body.setWorldTransform(pose);
            if (!swept) body.setInterpolationWorldTransform(pose);
            // The speed reported to contact calls: a move of 0.1 in a step of 0.02 gives 5 units
            // per second. A mere placement reports zero.
            b->preStepVelocity_ = swept ? (p - b->lastKinematicPos_) / dt : glm::vec3(0.0f);
            b->lastKinematicPos_ = p;
            // A swept pose came from the move, not from the Transform.
            b->seen_ = !swept;
            b->seenRevision_ = t.revision();
            // After the pose: the scales were worked out with it.
            checkScales(*b);
            continue;
        }
        checkScales(*b);
        // Taken before the solver runs, so contact calls report the speed of approach and not what
        // is left after the impact.
        b->preStepVelocity_ = gl(body.getLinearVelocity());
        // Anything other than the exact local pose written last counts as an outside edit. Local
        // values are compared, so a parent that moves does not make its child look edited.
        const bool edited = !b->ignoreEdits_ && b->written_ &&
                            (t.localPosition() != b->writtenLocalPos_ || t.localRotation() != b->writtenLocalRot_);
        if (b->hasMovePos_ || b->hasMoveRot_ || edited) {
            const glm::vec3 p = b->hasMovePos_ ? b->movePos_ : t.position();
            const glm::quat q = b->hasMoveRot_ ? b->moveRot_ : t.rotation();
            const btTransform pose = bt(p + q * b->com_, q);
            // For a dynamic body a requested move is a placement: both transforms change and the
            // velocity is kept.
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            b->lockedPos_ = p;
            b->lockedRot_ = q;
            body.activate(true);
        }
        // Zero is skipped, because waking the body in every step would never let it sleep.
        if (b->pendingImpulse_ != glm::vec3(0.0f)) {
            body.applyCentralImpulse(bt(b->pendingImpulse_));
            b->pendingImpulse_ = glm::vec3(0.0f);
            body.activate(true);
        }
        // A force lasts for one step; Bullet clears its accumulated forces at the end of stepping.
        if (b->pendingForce_ != glm::vec3(0.0f)) {
            body.applyCentralForce(bt(b->pendingForce_));
            b->pendingForce_ = glm::vec3(0.0f);
            body.activate(true);
        }
    }
    bool staticMoved = false;
    for (Collider* c : impl_->colliders) {
        if (!c->inWorld_) continue;
        bool moved = false;
        const std::uint32_t rev = c->transform().revision();
        if (!c->seen_ || c->seenRevision_ != rev) {
            c->seen_ = true;
            c->seenRevision_ = rev;
            glm::vec3 p, scale;
            glm::quat q;
            colliderPose(*c, p, q, &scale);
            if (scale != c->shapeScale_) {
                // Rescaled (a scale punch): the shape is rebuilt at the next step.
                c->shapeDirty_ = true;
                dirty_ = true;
            }
            moved = p != c->lastPos_ || q != c->lastRot_;
            if (moved) {
                c->lastPos_ = p;
                c->lastRot_ = q;
                c->standalone_->setWorldTransform(bt(p, q));
                // Bodies at rest may have been standing on a static solid that has now moved, so
                // all dynamic bodies are woken below. A moving trigger supports nothing and does
                // not count.
                if (!c->attached_ && !c->isTrigger_) staticMoved = true;
            }
        }
        // Pairs where neither side moves need no narrow phase: a standalone collider is awake
        // while it moves, rides an awake dynamic body, or has just entered the simulation.
        Rigidbody* rb = c->attached_;
        const bool awake = moved || c->awakeNext_ ||
                           (rb && rb->inWorld_ && !rb->builtKinematic_ && rb->body_->isActive());
        c->awakeNext_ = false;
        // nearCallback reads this state to choose between testing a pair and repeating the last
        // answer. The forced call is used because the ordinary one can refuse a change of state.
        c->standalone_->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
    }
    if (staticMoved)
        for (Rigidbody* b : impl_->bodies)
            if (b->inWorld_ && !b->builtKinematic_) b->body_->activate(true);
}

void PhysicsWorld::writeBack() {
    // The list runs from shallow to deep. Setting a parent moves its children too, so each child
    // must be set after its parent to end at its own simulated pose.
    for (Rigidbody* b : impl_->bodies) {
        if (!b->inWorld_) continue;
        Transform& t = b->transform();
        if (b->builtKinematic_) {
            // A requested move reaches the Transform only now, after Bullet has swept the body
            // there.
            if (b->hasMovePos_) t.setPosition(b->movePos_);
            if (b->hasMoveRot_) t.setRotation(b->moveRot_);
            b->hasMovePos_ = b->hasMoveRot_ = false;
            continue;
        }
        // prepareStep has already applied these to the body.
        b->hasMovePos_ = b->hasMoveRot_ = false;
        btRigidBody& body = *b->body_;
        btTransform pose = body.getWorldTransform();
        glm::quat q = gl(pose.getRotation());
        const int mask = b->constraints_;
        // Locked values are written as they were set, bit for bit, and Bullet is told the same.
        const bool lockRot = (mask & kFreezeRotation) == kFreezeRotation;
        const bool lockZ = (mask & kFreezePositionZ) != 0;
        if (lockRot) {
            q = b->lockedRot_;
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        // Undoes the centre of mass offset: with the centre at (1, 0, 0), a quarter turn about z
        // and the body at (0, 1, 0), the object is at the origin. A locked rotation must be in q
        // by now.
        glm::vec3 p = gl(pose.getOrigin()) - q * b->com_;
        if (lockZ) {
            p.z = b->lockedPos_.z;
            btVector3 v = body.getLinearVelocity();
            if (v.z() != 0) {
                v.setZ(0);
                body.setLinearVelocity(v);
            }
        }
        if (lockRot || lockZ) {
            pose = bt(p + q * b->com_, q);
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
        }
        if (!body.isActive() && b->written_ && t.localPosition() == b->writtenLocalPos_ &&
            t.localRotation() == b->writtenLocalRot_)
            continue;
        t.setPosition(p);
        t.setRotation(q);
        b->written_ = true;
        // Read back instead of reusing p and q, since turning a world pose into a local one can
        // round. The edit test compares exactly, so it needs the stored values.
        b->writtenLocalPos_ = t.localPosition();
        b->writtenLocalRot_ = t.localRotation();
    }
}

void PhysicsWorld::fixedStep(float dt) {
    // Set before sync, because a body built there works out its damping from this step length.
    impl_->lastDt = dt;
    sync();
    prepareStep(dt);
    // After the last swap this list holds pairs from two steps ago.
    impl_->current.clear();
    impl_->dispatcher.touches = &impl_->current;
    impl_->dispatcher.previous = &impl_->previous;
    const auto solverStart = std::chrono::steady_clock::now();
    // Zero substeps makes Bullet advance once by exactly dt, with no time accumulated or
    // interpolated between calls.
    impl_->world.stepSimulation(dt, 0, dt);
    solverSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - solverStart).count();
    ++stepCount_;
    // The lists are lent to the dispatcher for the step alone.
    impl_->dispatcher.touches = nullptr;
    impl_->dispatcher.previous = nullptr;
    // Poses are written first, so behaviours called by the contacts see the scene as it is after
    // the step.
    writeBack();
    collectAndDeliver();
}

// --- contacts ------------------------------------------------------------------------------

namespace {

// Traces a Bullet object and child index back to a collider. A body that uses its shape without a
// compound can report an index outside the list; with one solid the answer is still clear, and
// with several it is null.
Collider* colliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kColliderTag) return static_cast<Collider*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyTag) return nullptr;
    const auto& solids = static_cast<Rigidbody*>(o->getUserPointer())->colliders();
    if (solids.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= int(solids.size())) return solids.size() == 1 ? solids[0] : nullptr;
    return solids[std::size_t(childIndex)];
}

}  // namespace

Collider* TriggerAwareDispatcher::colliderOfChild(const btCollisionObject* o, int childIndex) {
    return colliderOf(o, childIndex);
}

void PhysicsWorld::collectAndDeliver() {
    // The list already holds the trigger touches found during the step; the loop adds what Bullet
    // kept in manifolds, which covers solids and pairs with concave shapes.
    auto& current = impl_->current;
    btDispatcher& d = impl_->dispatcher;
    const int n = d.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet keeps points of shapes that are merely close, so a manifold alone does not
            // mean a touch.
            if (pt.getDistance() > kTouchDistance) continue;
            Collider* c0 = colliderOf(o0, pt.m_index0);
            Collider* c1 = colliderOf(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool swap = c1->id_ < c0->id_;
            Collider* a = swap ? c1 : c0;
            Collider* b = swap ? c0 : c1;
            const std::uint64_t key = (std::uint64_t(a->id_) << 32) | b->id_;
            // Points of one pair arrive together (one manifold), so look only at the last entry.
            TouchPair* tp = nullptr;
            if (!current.empty() && current.back().key == key) tp = &current.back();
            else {
                current.emplace_back();
                tp = &current.back();
                tp->key = key;
                tp->a = a;
                tp->b = b;
            }
            if (tp->points < kMaxPoints) {
                ContactPoint& cp = tp->contact[tp->points++];
                // The two sides' points lie apart by the separation, so the point halfway between
                // them is reported.
                const btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
                cp.point = gl(mid);
                // Bullet's normal points from body 1 toward body 0.
                cp.normal = swap ? -gl(pt.m_normalWorldOnB) : gl(pt.m_normalWorldOnB);
                cp.separation = pt.getDistance();
            }
        }
    }
    // The merge below, the comparison with the last step and touchedBefore all rely on this order.
    std::sort(current.begin(), current.end(), [](const TouchPair& x, const TouchPair& y) { return x.key < y.key; });
    // Merge entries of one pair that came from several manifolds.
    std::size_t w = 0;
    // Compacts in place: w marks the end of the kept entries, so keys 5, 5, 9 become 5, 9. A
    // merged entry takes over points only up to the limit.
    for (std::size_t r = 0; r < current.size(); ++r) {
        if (w > 0 && current[w - 1].key == current[r].key) {
            TouchPair& into = current[w - 1];
            for (int k = 0; k < current[r].points && into.points < kMaxPoints; ++k)
                into.contact[into.points++] = current[r].contact[k];
            continue;
        }
        if (w != r) current[w] = current[r];
        ++w;
    }
    current.resize(w);

    auto& events = impl_->events;
    events.clear();
    const auto& previous = impl_->previous;
    std::size_t pi = 0;
    // Walks both sorted lists together, and pi never goes back. With keys 5, 9 before and 5, 7, 9
    // now, only 7 gives an event. A pair missing from the new list gives none.
    for (const TouchPair& p : current) {
        while (pi < previous.size() && previous[pi].key < p.key) ++pi;
        if (pi < previous.size() && previous[pi].key == p.key) continue;
        Event e;
        e.a = p.a;
        e.b = p.b;
        e.points = p.points;
        for (int k = 0; k < p.points; ++k) e.contact[k] = p.contact[k];
        events.push_back(std::move(e));
    }
    // Swapped before any call-in runs, so a collider removed by a behaviour is found and cleared
    // in the list that the next step will read.
    std::swap(impl_->previous, impl_->current);
    if (events.empty()) return;

    // Call-ins may change anything, so work from a copy of the list and re-check each side.
    std::vector<Event> batch;
    batch.swap(events);
    auto& receivers = impl_->receivers;
    // Calls the active behaviours of one object. They are copied to references first, because a
    // call may add or remove components, and each is looked up again just before its turn.
    auto callAll = [&](Object& target, auto&& call) {
        receivers.clear();
        for (auto& comp : target.components())
            if (auto* bh = dynamic_cast<Behaviour*>(comp.get())) receivers.push_back(bh);
        std::vector<Ref<Behaviour>> refs(receivers.begin(), receivers.end());
        for (auto& r : refs) {
            Behaviour* bh = r.get();
            if (!bh || !bh->isActiveAndEnabled() || target.destroying()) continue;
            // A missing reference ends this one call and is logged; the remaining behaviours are
            // still called.
            try {
                call(*bh);
            } catch (const MissingReference& e) {
                world().log().line(std::string("contact call-in on \"") + target.name() + "\" abandoned: " + e.what());
            }
        }
    };
    // Static colliders and bodies outside the world count as standing still.
    auto velocityOf = [](Collider* c) {
        Rigidbody* rb = c ? c->attachedRigidbody() : nullptr;
        return rb && rb->inWorld_ ? rb->preStepVelocity_ : glm::vec3(0.0f);
    };
    for (Event& e : batch) {
        // Events come in key order, and the collider with the lower id hears of each contact
        // first, so the delivery order follows from the ids.
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) continue;
            Object& selfObj = self->object();
            Rigidbody* selfBody = self->attachedRigidbody();
            // A body on another object is called as well. It is null when the body sits on the
            // collider's own object, which would otherwise be called twice.
            Object* bodyObj = selfBody && &selfBody->object() != &selfObj ? &selfBody->object() : nullptr;
            if (self->isTrigger() || other->isTrigger()) {
                // Looked up before each behaviour, since an earlier one may have destroyed the
                // other collider.
                Ref<Collider> otherRef(other);
                auto call = [&](Behaviour& bh) {
                    if (Collider* o = otherRef.get()) bh.onTriggerEnter(*o);
                };
                callAll(selfObj, call);
                if (bodyObj) callAll(*bodyObj, call);
                continue;
            }
            Collision col;
            col.collider = other;
            col.rigidbody = other->attachedRigidbody();
            col.object_ = &other->object();
            // The sign depends on the side: a body moving at 5 into a wall sees 5, and the wall
            // sees -5.
            col.relativeVelocity = velocityOf(self) - velocityOf(other);
            for (int k = 0; k < e.points; ++k) {
                ContactPoint cp = e.contact[k];
                // The stored normals are those seen by the first collider, so the second gets them
                // reversed.
                if (side == 1) cp.normal = -cp.normal;
                col.contacts.push_back(cp);
            }
            auto call = [&](Behaviour& bh) { bh.onCollisionEnter(col); };
            callAll(selfObj, call);
            // The calls just made may have removed either collider, so both are looked up again
            // before the body's object is told.
            if (bodyObj && e.a.get() && e.b.get()) callAll(*bodyObj, call);
        }
    }
}

// --- queries -------------------------------------------------------------------------------

void PhysicsWorld::overlapTriggers(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                                   std::vector<Collider*>& out) {
    // Cleared before the size check, so a bad size gives an empty result and not a stale one. The
    // negated comparison also rejects NaN.
    out.clear();
    if (!(halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f)) return;
    // Triggers added or changed since the last step are built here, so the query can find them.
    sync();
    const btBoxShape box(bt(halfExtents));
    const btTransform boxPose = bt(center, rotation);
    for (Collider* c : impl_->colliders) {
        if (!c->isTrigger_ || !c->inWorld_ || !c->shape_ || !c->shape_->isConvex() || !c->participating()) continue;
        // Where the volume is now, not where the last step left it: a piece that moved this
        // frame is met where it is seen.
        glm::vec3 p;
        glm::quat q;
        colliderPose(*c, p, q);
        // The slack of zero leaves out the touch tolerance, so a gap that would count as a contact
        // in a step does not count here.
        if (TriggerAwareDispatcher::overlap(&box, boxPose, static_cast<const btConvexShape*>(c->shape_.get()), bt(p, q),
                                            0))
            out.push_back(c);
    }
}

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit& hit) {
    const float len = glm::length(dir);
    // Rejects a zero direction, NaN and an endless ray, none of which gives a usable end point.
    // The hit is left untouched whenever the result is false.
    if (!(len > 1e-12f) || !(maxDistance > 0.0f) || !std::isfinite(maxDistance)) return false;
    sync();
    // The direction need not have unit length, so maxDistance is measured in world units.
    const glm::vec3 to = origin + dir / len * maxDistance;
    RayCallback cb(bt(origin), bt(to));
    impl_->world.rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    if (!cb.hasHit() || !cb.hitCollider) return false;
    hit.point = gl(cb.m_hitPointWorld);
    hit.normal = glm::normalize(gl(cb.m_hitNormalWorld));
    // The fraction runs from 0 at the origin to 1 at the end of the ray: 0.25 of 40 is a distance
    // of 10.
    hit.distance = float(cb.m_closestHitFraction) * maxDistance;
    hit.collider = cb.hitCollider;
    hit.rigidbody = cb.hitCollider->attachedRigidbody();
    hit.object = &cb.hitCollider->object();
    return true;
}

// Digests the ids, poses and velocities of the bodies in the world. The values are mixed in as raw
// bytes, so the slightest difference in a float changes the input, and 0 and -0 count as
// different.
std::uint64_t PhysicsWorld::stateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    };
    std::vector<const Rigidbody*> order(impl_->bodies.begin(), impl_->bodies.end());
    // Sorted by id, because the working order also depends on depth and would change when an
    // object gets a new parent.
    std::sort(order.begin(), order.end(), [](const Rigidbody* x, const Rigidbody* y) { return x->id_ < y->id_; });
    for (const Rigidbody* b : order) {
        if (!b->inWorld_) continue;
        const btTransform& t = b->body_->getWorldTransform();
        float v[13] = {float(t.getOrigin().x()), float(t.getOrigin().y()), float(t.getOrigin().z()),
                       float(t.getRotation().x()), float(t.getRotation().y()), float(t.getRotation().z()),
                       float(t.getRotation().w()), float(b->body_->getLinearVelocity().x()),
                       float(b->body_->getLinearVelocity().y()), float(b->body_->getLinearVelocity().z()),
                       float(b->body_->getAngularVelocity().x()), float(b->body_->getAngularVelocity().y()),
                       float(b->body_->getAngularVelocity().z())};
        mix(&b->id_, sizeof(b->id_));
        mix(v, sizeof(v));
    }
    return h;
}

}  // namespace engine
