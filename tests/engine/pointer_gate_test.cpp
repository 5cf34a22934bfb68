// The pointer a frame reads from the platform's events: a stroke starts where the finger went
// down even when the finger moved on within the same frame, a tap still reads as a press and a
// release in one frame, and a release and the next press are never read together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/pointer_gate.h"

namespace {

// Events as text: "p" press, "m" move, "r" release, each with an x (y is 0); "|" ends a frame.
// Frames are read back as "D" went down, "H" held, "U" went up, then the x.
std::string play(const std::string& events) {
    engine::PointerGate gate;
    engine::Pointer p;
    std::string out;
    std::size_t i = 0;
    auto number = [&] {
        std::size_t used = 0;
        const float x = std::stof(events.substr(i), &used);
        i += used;
        return glm::vec2(x, 0.0f);
    };
    while (i < events.size()) {
        const char c = events[i++];
        if (c == 'p') gate.press(number());
        else if (c == 'm') gate.move(number());
        else if (c == 'r') gate.release(number());
        else if (c == '|') {
            gate.publish(p);
            if (!out.empty()) out += " ";
            out += std::string(p.wentDown ? "D" : "") + (p.held ? "H" : "") + (p.wentUp ? "U" : "") +
                   std::to_string(int(p.position.x));
        }
    }
    return out;
}

TEST(PointerGate, EachFrameReadsItsPressWhereItHappened) {
    struct Case {
        const char* events;
        const char* frames;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"m5 m7|", "7", "moves alone: the last place"},
        {"p10 m20 m30|m40|", "DH10 H40", "a press-drag starts at the press; the drag follows a frame later"},
        {"p10 r10||", "DU10 10", "a tap is a press and a release in one frame"},
        {"p10 m20 r30||", "DH10 U30", "a quick flick: pressed where it began, lifted where it ended"},
        {"p10|m20 r30 p40 m50|||", "DH10 U30 DH40 H50", "a release and the next press are read a frame apart"},
        {"p10|r20 p30 r30||", "DH10 U20 DU30", "a second tap after a lift waits for its own frame"},
        {"m3 p10|||", "DH10 H10 H10", "held without moving"},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.events), c.frames) << c.what << ": " << c.events;
}

TEST(PointerGate, AFloodOfEventsIsBoundedAndEndsAsTheDeviceDoes) {
    engine::PointerGate gate;
    engine::Pointer p;
    gate.move(glm::vec2(1, 0));
    gate.press(glm::vec2(2, 0));
    for (int i = 0; i < 1000; ++i) {
        gate.move(glm::vec2(float(i), 1));
        gate.release(glm::vec2(float(i), 2));
        gate.press(glm::vec2(float(i), 3));
        EXPECT_LE(gate.waiting(), engine::PointerGate::kMaxWaiting);
    }
    gate.release(glm::vec2(7, 7));
    gate.publish(p);
    EXPECT_TRUE(p.wentDown);
    EXPECT_EQ(p.position, glm::vec2(2, 0));
    // The rest comes out within a few frames and leaves the pointer up where it was let go.
    for (int frame = 0; frame < int(engine::PointerGate::kMaxWaiting) && gate.waiting() > 0; ++frame) gate.publish(p);
    EXPECT_EQ(gate.waiting(), 0u);
    gate.publish(p);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(p.position, glm::vec2(7, 7));
}

}  // namespace
