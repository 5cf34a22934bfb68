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

glm::vec4 AnimationClip::sample(std::size_t i, float t, const glm::vec4* first, std::uint32_t* key) const {
    const AnimationCurve& c = curves[i];
    const std::size_t n = c.times.size();
    const float* times = c.times.data();
    const glm::vec4* values = c.values.data();
    auto value = [&](std::size_t k) -> const glm::vec4& { return (k == 0 && first) ? *first : values[k]; };
    // Written so that a time that is not a number lands on the first key, never past the last.
    if (n == 1 || !(t > times[0])) return value(0);
    if (t >= times[n - 1]) return value(n - 1);
    // The span [times[lo], times[lo + 1]) that holds t. Keys never decrease, so that is the one
    // a binary search for the first key after t finds; a playback moving on finds it where it
    // was or one on.
    std::size_t lo = key && *key < n - 1 ? *key : 0;
    if (!(times[lo] <= t && t < times[lo + 1])) {
        if (lo + 2 < n && times[lo + 1] <= t && t < times[lo + 2]) ++lo;
        else lo = static_cast<std::size_t>(std::upper_bound(times, times + n, t) - times) - 1;
    }
    if (key) *key = static_cast<std::uint32_t>(lo);
    const std::size_t hi = lo + 1;
    const float span = times[hi] - times[lo];
    const float w = span > 0.0f ? (t - times[lo]) / span : 1.0f;
    // The prepared arc stands for glm::slerp, unless the first key is replaced.
    if (c.arcs.size() + 1 == n && !(lo == 0 && first) && w > 0.0f && w < 1.0f) {
        const AnimationCurve::Arc& arc = c.arcs[lo];
        const glm::quat x = toQuat(values[lo]), z = toQuat(arc.to);
        glm::quat q;
        if (arc.straight) q = glm::quat(glm::mix(x.w, z.w, w), glm::mix(x.x, z.x, w), glm::mix(x.y, z.y, w), glm::mix(x.z, z.z, w));
        else q = (glm::sin((1.0f - w) * arc.angle) * x + glm::sin(w * arc.angle) * z) / arc.sine;
        return fromQuat(glm::normalize(q));
    }
    return mixProperty(c.property, value(lo), value(hi), w);
}

float AnimationClip::wrap(double t, double* pass) const {
    // A running time that overflowed (a speed without bound) plays the clip's start.
    if (!std::isfinite(t)) return loop || std::isnan(t) || t < 0.0 ? 0.0f : length;
    if (loop) {
        const double len = length;
        if (pass && t > 0.0) {
            /* fmod(t, len) is t - q len exactly, q the whole number of passes, and a fused
               multiply-add rounds once, so for the right q it gives that very value. For a
               wrong whole number the exact difference lies outside [0, len), and so does its
               rounding: the check below tells the two apart. */
            double m = std::fma(-*pass, len, t);
            if (!(m >= 0.0 && m < len)) {
                *pass = std::floor(t / len);
                m = std::fma(-*pass, len, t);
            }
            if (m >= 0.0 && m < len) return static_cast<float>(m);
        }
        double m = std::fmod(t, len);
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
