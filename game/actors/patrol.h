#pragma once
#include <glm/glm.hpp>

namespace game {

/// The walk and move orders every mover shares (characters, bats, bears, blocks, goals): 0 none,
/// 1 toward -x, 2 toward +x. An order is taken up on the mover's next frame and cleared; a mover
/// strictly beyond x = -3.5 or x = 3.5 stops and orders itself back, so it patrols that band.
struct Patrol {
    static constexpr float kBandEdge = 3.5f;

    /// Takes up ORDER when it is 1 or 2: MOVING set, DIRECTION to it, ORDER cleared. Any other
    /// value is left in place. True when an order was taken.
    static bool takeOrder(int& order, bool& moving, int& direction) {
        if (order != 1 && order != 2) return false;
        moving = true;
        direction = order;
        order = 0;
        return true;
    }
    /// The unit step along x of DIRECTION; zero for anything but 1 and 2.
    static glm::vec3 step(int direction) {
        return glm::vec3(direction == 1 ? -1.0f : direction == 2 ? 1.0f : 0.0f, 0.0f, 0.0f);
    }
    /// At X: past the left bound, stop and order +x; then, as its own test, past the right bound,
    /// stop and order -x.
    static void turnAtBounds(float x, int& order, bool& moving, int& direction) {
        if (x < -kBandEdge) {
            moving = false;
            order = 2;
            direction = 0;
        }
        if (x > kBandEdge) {
            moving = false;
            order = 1;
            direction = 0;
        }
    }
};

}  // namespace game
