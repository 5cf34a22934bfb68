/*
 * Creates, moves and retires the pieces of one effect. play() and the rate in advance() both end
 * in emit(), which appends pieces with random values, and FxSystem calls advance() and later reads
 * the pieces to paint them. All random choices come from one generator per effect, so the number
 * and order of draws decide what a replay looks like.
 */
#include "engine/fx/particle_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/fx/fx_system.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265f;
// A hard limit keeps an effect replayed every frame from growing without end.
constexpr std::size_t kMaxPieces = 1024;
}  // namespace

void ParticleEffect::describe(FieldSet<ParticleEffect>& f) {
    f.field("count", &ParticleEffect::count)
        .field("speed", &ParticleEffect::speed)
        .field("speedVariation", &ParticleEffect::speedVariation)
        .field("direction", &ParticleEffect::direction)
        .field("spread", &ParticleEffect::spread)
        .field("gravity", &ParticleEffect::gravity)
        .field("lifetime", &ParticleEffect::lifetime)
        .field("lifetimeVariation", &ParticleEffect::lifetimeVariation)
        .field("size", &ParticleEffect::size)
        .field("radius", &ParticleEffect::radius)
        .field("color", &ParticleEffect::color)
        .field("color2", &ParticleEffect::color2)
        .field("corner", &ParticleEffect::corner)
        .field("rate", &ParticleEffect::rate)
        .field("shrink", &ParticleEffect::shrink)
        .field("fade", &ParticleEffect::fade)
        .field("playOnAwake", &ParticleEffect::playOnAwake)
        .field("seed", &ParticleEffect::seed);
}

void ParticleEffect::play() { emit(count); }

void ParticleEffect::emit(int n) {
    // Seeded at the first throw, so a seed set before then counts and a later change does nothing.
    // clear() does not restart the sequence.
    if (!seeded_) {
        rng_.seed(static_cast<std::uint32_t>(seed) * 2654435761u + 1u);
        seeded_ = true;
    }
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // A direction of almost no length cannot be normalized, so it falls back to straight up.
    glm::vec3 dir = glm::length(direction) > 1e-6f ? glm::normalize(direction) : glm::vec3(0, 1, 0);
    // Two axes across the main direction for the cone.
    glm::vec3 side = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    // Only the first cross product needs normalizing: dir and a are perpendicular unit vectors, so
    // b has length 1 already.
    glm::vec3 a = glm::normalize(glm::cross(dir, side)), b = glm::cross(dir, a);
    const glm::vec3 origin = transform().position();
    // Spread is the full cone angle: 60 gives a half-angle of 30 degrees, and 360 covers the whole
    // sphere.
    const float half = glm::radians(std::clamp(spread, 0.0f, 360.0f) * 0.5f);
    n = std::max(0, n);
    // Grown by doubling, so a steady stream settles on one buffer instead of reallocating for
    // every few pieces it throws.
    if (const std::size_t need = std::min(kMaxPieces, pieces_.size() + std::size_t(n)); need > pieces_.capacity())
        pieces_.reserve(std::min(kMaxPieces, std::max(need, pieces_.capacity() * 2)));
    // Pieces over the limit are dropped, and those already flying are kept.
    for (int i = 0; i < n && pieces_.size() < kMaxPieces; ++i) {
        // Uniform over the spherical cap of half-angle HALF.
        const float cosT = 1.0f - u(rng_) * (1.0f - std::cos(std::min(half, kPi)));
        // Rounding can push the square just above 1, and the max keeps the root from becoming NaN.
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = 2.0f * kPi * u(rng_);
        const glm::vec3 d = dir * cosT + (a * std::cos(phi) + b * std::sin(phi)) * sinT;
        Piece p;
        // The offset runs along the flight direction, so pieces start outward. A radius of zero
        // skips this draw, so switching it on changes the random choices that follow.
        p.position = origin + (radius > 0.0f ? d * (radius * u(rng_)) : glm::vec3(0.0f));
        p.velocity = d * speed * (1.0f - std::clamp(speedVariation, 0.0f, 1.0f) * u(rng_));
        p.color = glm::mix(color, color2, u(rng_));
        // With lifetime 0.8 and variation 0.3 a life falls between 0.56 and 0.8. The floor keeps
        // the division by life in paintWorld valid.
        p.life = std::max(0.01f, lifetime * (1.0f - std::clamp(lifetimeVariation, 0.0f, 1.0f) * u(rng_)));
        p.age = 0.0f;
        p.size = size * (0.7f + 0.6f * u(rng_));
        p.angle = 2.0f * kPi * u(rng_);
        p.spin = (u(rng_) - 0.5f) * 12.0f;
        pieces_.push_back(p);
    }
}

void ParticleEffect::advance(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    const glm::vec3 g(0.0f, -kGravity * gravity, 0.0f);
    for (Piece& p : pieces_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        p.angle += p.spin * dt;
    }
    // Dead pieces go before the rate throws, which frees room under the limit. New pieces are not
    // aged by this step.
    std::erase_if(pieces_, [](const Piece& p) { return p.age >= p.life; });
    if (rate > 0.0f && std::isfinite(rate)) {
        // The debt is capped so a long pause never comes out as one huge burst.
        owed_ = std::min(owed_ + rate * dt, static_cast<float>(kMaxPieces));
        // Only whole pieces are thrown and the fraction is carried over: a rate of 30 at 0.02
        // seconds earns 0.6, then 1.2, which throws one and keeps 0.2.
        const int n = static_cast<int>(owed_);
        owed_ -= static_cast<float>(n);
        emit(n);
    }
}

bool ParticleEffect::shown() const {
    return enabled() && alive() && object().activeInHierarchy() && !object().destroying();
}

void ParticleEffect::onAttach() {
    world().system<FxSystem>().add(this);
    // Tested at the moment of attaching, so an object that is inactive then gets no burst from
    // this call.
    if (playOnAwake && object().activeInHierarchy()) play();
}

void ParticleEffect::onDetach() { world().system<FxSystem>().remove(this); }

}  // namespace engine
