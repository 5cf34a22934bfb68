#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace {

glm::quat toQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }
glm::vec4 fromQuat(const glm::quat& q) { return glm::vec4(q.x, q.y, q.z, q.w); }

}  // namespace

glm::vec4 mixProperty(AnimProperty property, const glm::vec4& a, const glm::vec4& b, float w) {
    if (w <= 0.0f) return a;
    if (w >= 1.0f) return b;
    if (property == AnimProperty::Rotation)
        return fromQuat(glm::normalize(glm::slerp(toQuat(a), toQuat(b), w)));
    return glm::mix(a, b, w);
}

/* glm::slerp(x, y, w) takes the shorter way round, blends linearly when the two are nearly the
   same, and otherwise is (sin((1 - w) a) x + sin(w a) z) / sin(a), with z the chosen y and a the
   angle between: z, a and sin(a) are worked out here once per pair of keys, in the same way. */
void AnimationClip::prepare() {
    for (AnimationCurve& c : curves) {
        c.arcs.clear();
        if (c.property != AnimProperty::Rotation) continue;
        for (std::size_t k = 0; k + 1 < c.values.size(); ++k) {
            const glm::quat x = toQuat(c.values[k]);
            glm::quat z = toQuat(c.values[k + 1]);
            float cosTheta = glm::dot(x, z);
            if (cosTheta < 0.0f) {
                z = -z;
                cosTheta = -cosTheta;
            }
            AnimationCurve::Arc arc;
            arc.to = fromQuat(z);
            arc.straight = cosTheta > 1.0f - glm::epsilon<float>();
            if (!arc.straight) {
                arc.angle = glm::acos(cosTheta);
                arc.sine = glm::sin(arc.angle);
            }
            c.arcs.push_back(arc);
        }
    }
}

glm::vec4 AnimationClip::sample(std::size_t i, float t, const glm::vec4* first) const {
    const AnimationCurve& c = curves[i];
    const std::size_t n = c.times.size();
    auto value = [&](std::size_t k) -> const glm::vec4& { return (k == 0 && first) ? *first : c.values[k]; };
    // Written so that a time that is not a number lands on the first key, never past the last.
    if (n == 1 || !(t > c.times.front())) return value(0);
    if (t >= c.times.back()) return value(n - 1);
    // First key strictly after t; keys are few, so a binary search per curve is cheap enough.
    std::size_t hi = static_cast<std::size_t>(std::upper_bound(c.times.begin(), c.times.end(), t) - c.times.begin());
    std::size_t lo = hi - 1;
    float span = c.times[hi] - c.times[lo];
    float w = span > 0.0f ? (t - c.times[lo]) / span : 1.0f;
    // The prepared arc stands for glm::slerp, unless the first key is replaced.
    if (c.arcs.size() + 1 == n && !(lo == 0 && first) && w > 0.0f && w < 1.0f) {
        const AnimationCurve::Arc& arc = c.arcs[lo];
        const glm::quat x = toQuat(c.values[lo]), z = toQuat(arc.to);
        glm::quat q;
        if (arc.straight) q = glm::quat(glm::mix(x.w, z.w, w), glm::mix(x.x, z.x, w), glm::mix(x.y, z.y, w), glm::mix(x.z, z.z, w));
        else q = (glm::sin((1.0f - w) * arc.angle) * x + glm::sin(w * arc.angle) * z) / arc.sine;
        return fromQuat(glm::normalize(q));
    }
    return mixProperty(c.property, value(lo), value(hi), w);
}

float AnimationClip::wrap(double t) const {
    // A running time that overflowed (a speed without bound) plays the clip's start.
    if (!std::isfinite(t)) return loop || std::isnan(t) || t < 0.0 ? 0.0f : length;
    if (loop) {
        double m = std::fmod(t, static_cast<double>(length));
        if (m < 0.0) m += length;
        return static_cast<float>(m);
    }
    return static_cast<float>(std::clamp(t, 0.0, static_cast<double>(length)));
}

void AnimationClip::eventsBetween(double from, double to, bool includeFrom,
                                  std::vector<const AnimationEventKey*>& out) const {
    if (events.empty() || !(to >= from) || !std::isfinite(to) || !std::isfinite(from)) return;
    const double len = length;
    auto passed = [&](double u) { return (u > from || (includeFrom && u == from)) && u <= to; };
    if (!loop) {
        for (const auto& e : events)
            if (passed(e.time)) out.push_back(&e);
        return;
    }
    // Passes are counted, not stepped through in clip time: past 2^53 adding one pass to a
    // time no longer changes it.
    const double firstPass = std::floor(from / len);
    const double passes = std::min(std::floor(to / len) - firstPass + 1.0, double(kMaxPassesPerStep));
    for (int n = 0; n < static_cast<int>(passes); ++n) {
        const double k = firstPass + n;
        for (const auto& e : events) {
            double u = k * len + e.time;
            if (passed(u)) out.push_back(&e);
        }
    }
}

}  // namespace engine
