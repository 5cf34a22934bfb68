#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

/// A recorded pointer track: what the finger did on which frame, counted from the frame the
/// track starts. Replays, the solver and tests share this format:
///   {"stage": 2, "screen": [720, 1280], "frames": 900,   (or "scene": "bonus1" in place of "stage")
///    "pointer": [{"frame": 30, "down": [360, 640]}, {"frame": 31, "held": [362, 630]},
///                {"frame": 45, "up": [400, 600]}]}
/// Between a down and an up the pointer stays held at its last position.
struct PointerTrack {
    enum class Phase { Down, Held, Up };
    struct Event {
        int frame = 0;
        Phase phase = Phase::Held;
        glm::vec2 position{0.0f};
    };

    int stage = 0;  ///< 0 when the track names none
    /// The scene played, when it is not the numbered stage's own (a bonus stage); letters,
    /// digits, '_' and '-' only.
    std::string scene;
    int screenWidth = 720;
    int screenHeight = 1280;
    int frames = 0;
    std::vector<Event> events;

    /// Parses TEXT; on a fault returns false with a message naming the field.
    static bool parse(const std::string& text, PointerTrack& out, std::string& error);
    /// The track as text that `parse` reads back, one event a line, positions to 0.1 pixel.
    std::string format() const;
};

}  // namespace engine
