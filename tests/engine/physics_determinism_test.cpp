// The same scene and input give the same poses, bit for bit, also with two worlds side by side.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/anim/active_ragdoll.h"
#include "tests/engine/physics_fixture.h"
#include "tests/engine/ragdoll_fixture.h"

using physics_test::PhysicsScene;

namespace {

// Twelve boxes 0.5 wide, in three layers of four. Columns are only 0.27 apart, so neighbours
// overlap from the start and there are contacts to resolve at once, while the layers start clear
// of each other. Box 5 is column 1 of layer 1: x = -1.5 + 0.27 + 0.05 = -1.18, y = 1.65, turned 35
// degrees.
std::string pileScene() {
    std::string objects = physics_test::floorJson();
    for (int i = 0; i < 12; ++i) {
        const float x = -1.5f + 0.27f * float(i % 4) + 0.05f * float(i / 4);
        const float y = 0.6f + 1.05f * float(i / 4);
        objects += R"(,{"name":"box)" + std::to_string(i) + R"(","position":[)" + std::to_string(x) + "," +
                   std::to_string(y) + R"(,0.1],"rotation":[0,0,)" + std::to_string(7 * i) +
                   R"(],"components":[{"class":"Rigidbody"},{"class":"BoxCollider","size":[0.5,0.5,0.5]}]})";
    }
    objects += "," + physics_test::ragdollJson("pm", 1.5f, 1.25f);
    objects += R"(,{"name":"ball","position":[-4,0.4,0],"components":[{"class":"Rigidbody","constraints":120},{"class":"SphereCollider","radius":0.4}]})";
    return R"({"objects":[)" + objects + "]}";
}

// Contact call-ins on every box, in the order they came.
struct ContactTrace : engine::Behaviour {
    std::vector<std::string>* out = nullptr;
    void onCollisionEnter(engine::Collision& c) override { out->push_back(object().name() + ">" + c.gameObject().name()); }
};

// Every box keeps a pointer to the same vector, which must outlive the frames run after this.
void traceContacts(PhysicsScene& s, std::vector<std::string>& out) {
    for (int i = 0; i < 12; ++i) s.obj("box" + std::to_string(i)).addComponent<ContactTrace>().out = &out;
}

// A scripted run: the ragdoll goes limp, the ball is pushed into the pile.
void run(PhysicsScene& s, int from, int frames) {
    // f counts from the start of the scene, not of the call, so the script at frame 30 runs once
    // however the run is cut: in the first of six 50-frame chunks, or within one call of 300.
    for (int f = from; f < from + frames; ++f) {
        if (f == 30) {
            auto* pm = s.obj("pm").getComponent<engine::ActiveRagdoll>();
            pm->setState(engine::ActiveRagdoll::State::Dead);
            pm->setMode(engine::ActiveRagdoll::Mode::Active);
            s.body("ball").addImpulse(glm::vec3(4, 0, 0));
        }
        s.frames(1);
    }
}

TEST(PhysicsDeterminism, TwoRunsEndInTheSameState) {
    PhysicsScene a, b;
    a.load(pileScene());
    b.load(pileScene());
    std::vector<std::string> traceA, traceB;
    traceContacts(a, traceA);
    traceContacts(b, traceB);
    std::uint64_t first = 0;
    for (int chunk = 0; chunk < 6; ++chunk) {
        // Interleaved, so the two worlds share nothing.
        run(a, chunk * 50, 50);
        run(b, chunk * 50, 50);
        // Stops at the first chunk that differs, which narrows a divergence to 50 frames.
        ASSERT_EQ(a.physics().stateHash(), b.physics().stateHash()) << "after chunk " << chunk;
        if (chunk == 0) first = a.physics().stateHash();
    }
    EXPECT_NE(a.physics().stateHash(), first) << "the scene did move";
    for (int i = 0; i < 12; ++i) {
        const std::string n = "box" + std::to_string(i);
        const glm::vec3 pa = a.obj(n).transform().position(), pb = b.obj(n).transform().position();
        // Compares bits, so even 0.0 against -0.0 counts as a difference.
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof(pa)), 0) << n;
    }
    // Two empty traces would also compare equal.
    EXPECT_FALSE(traceA.empty());
    EXPECT_EQ(traceA, traceB) << "contact call-ins come in the same order";
    PhysicsScene c;
    c.load(pileScene());
    // This scene has no ContactTrace, so the hash must not depend on those components either.
    run(c, 0, 300);
    EXPECT_EQ(c.physics().stateHash(), a.physics().stateHash()) << "a later run in the same process";
}

}  // namespace
