#pragma once
// Small scenes for the physics tests: a behaviour that records its contact call-ins, and a
// headless world that builds scenes from JSON.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/test_world.h"

namespace physics_test {

/// Records the names of the objects its object met, by kind of call-in.
class ContactLog : public engine::Behaviour {
public:
    void onCollisionEnter(engine::Collision& c) override {
        collisions.push_back(c.gameObject().name());
        lastCollision = c;
    }
    void onTriggerEnter(engine::Collider& other) override { triggers.push_back(other.object().name()); }
    int count(const std::vector<std::string>& v, const std::string& name) const {
        int n = 0;
        for (auto& s : v) n += s == name ? 1 : 0;
        return n;
    }
    std::vector<std::string> collisions;
    std::vector<std::string> triggers;
    engine::Collision lastCollision;
};

class PhysicsScene : public testing_support::TestWorld {
public:
    engine::PhysicsWorld& physics() { return world.system<engine::PhysicsWorld>(); }
    engine::Object& obj(const std::string& name) {
        engine::Object* o = world.find(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    /// First object of that name anywhere (hidden ones included), depth first.
    engine::Object* findAny(const std::string& name) {
        for (auto& r : world.roots())
            if (engine::Object* o = findIn(*r, name)) return o;
        return nullptr;
    }
    static engine::Object* findIn(engine::Object& o, const std::string& name) {
        if (o.name() == name) return &o;
        for (auto& ch : o.children())
            if (engine::Object* hit = findIn(*ch, name)) return hit;
        return nullptr;
    }
    ContactLog& logOn(const std::string& name) { return obj(name).addComponent<ContactLog>(); }
    engine::Rigidbody& body(const std::string& name) { return *need(obj(name).getComponent<engine::Rigidbody>()); }
    float seconds(float s) {
        frames(int(s * 60.0f + 0.5f));
        return s;
    }
};

/// A static floor: top face at y = 0, 20 wide, 4 deep.
inline std::string floorJson(const std::string& name = "floor") {
    return R"({"name":")" + name +
           R"(","position":[0,-0.5,0],"components":[{"class":"BoxCollider","size":[20,1,4]}]})";
}

}  // namespace physics_test
