#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// A burst of small flat pieces thrown from its object's position: COUNT pieces at SPEED (less
/// up to SPEED_VARIATION of it) within SPREAD degrees of DIRECTION, pulled down by GRAVITY times
/// 9.81, each living LIFETIME seconds (less up to LIFETIME_VARIATION of it), SIZE world units
/// wide, coloured between COLOR and COLOR2, shrinking and fading as they age, their corners
/// rounded by CORNER (a share of half the size: 1 gives discs). With a RATE the effect also
/// throws that many pieces a second for as long as it is shown (a fuse, a flame). Pieces live in
/// world space, so they fly on when the emitter moves or is re-parented; they pause while the
/// effect's own object is hidden. Random choices are seeded per effect, so runs repeat.
class ParticleEffect : public Component {
public:
    int count = 16;
    float speed = 4.0f;
    float speedVariation = 0.5f;
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 60.0f;
    float gravity = 1.0f;
    float lifetime = 0.8f;
    float lifetimeVariation = 0.3f;
    float size = 0.18f;
    float radius = 0.0f;
    glm::vec4 color{1.0f};
    glm::vec4 color2{1.0f};
    float corner = 0.3f;
    float rate = 0.0f;
    bool shrink = true;
    bool fade = true;
    bool playOnAwake = false;
    int seed = 1;

    struct Piece {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec4 color;
        float age;
        float life;
        float size;
        float angle;
        float spin;
    };

    static void describe(FieldSet<ParticleEffect>& f);

    /// Throws a burst of COUNT new pieces (those still flying keep flying).
    void play();
    /// Removes every piece at once.
    void clear() { pieces_.clear(); }
    /// True while any piece is alive.
    bool isPlaying() const { return !pieces_.empty(); }
    /// Pieces alive now, and their state.
    std::size_t aliveCount() const { return pieces_.size(); }
    const std::vector<Piece>& pieces() const { return pieces_; }
    /// Ages every piece by DT seconds (dead ones go), then throws what RATE owes for DT.
    void advance(float dt);
    /// True when the system must advance it this frame: pieces alive or a rate to keep.
    bool running() const { return !pieces_.empty() || rate > 0.0f; }
    /// Taking part: enabled and its object shown.
    bool shown() const;

    void onAttach() override;
    void onDetach() override;

private:
    /// Throws N pieces from where the object is now.
    void emit(int n);

    std::vector<Piece> pieces_;
    float owed_ = 0.0f;  // pieces the rate has earned and not yet thrown
    std::minstd_rand rng_;
    bool seeded_ = false;
};

}  // namespace engine
