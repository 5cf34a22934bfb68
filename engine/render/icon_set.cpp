/*
 * Draws the built-in icons as signed distance fields and stores them in the sprite atlas. Each
 * icon is a function combining basic shapes: the smaller of two distances joins them, the larger
 * intersects them, and the larger with a negated one cuts a hole. build samples every function
 * over a square of texels and keeps the region under the icon's name for find. known and names
 * read only the fixed table, so they work without a build.
 */
#include "engine/render/icon_set.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

namespace engine {

namespace {

constexpr int kSize = 96;        // texels per side
constexpr float kRange = 8.0f;   // texels of distance between the edge and full black/white
constexpr float kPi = 3.14159265f;

// Signed distances in icon units (the icon spans 0..1, y up); negative inside.
float circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }
// A capsule: h is how far along the segment the nearest point lies, held to 0..1 so the ends come
// out round. A and B must differ, or the division is 0 by 0.
float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
    glm::vec2 pa = p - a, ba = b - a;
    float h = glm::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}
// HALF includes the rounding, so R must not exceed its smaller side; when equal, the ends are half
// circles.
float box(glm::vec2 p, glm::vec2 c, glm::vec2 half, float r) {
    glm::vec2 q = glm::abs(p - c) - half + r;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    // Exact distance to a triangle (any winding).
    glm::vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    glm::vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    glm::vec2 pq0 = v0 - e0 * glm::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.0f, 1.0f);
    glm::vec2 pq1 = v1 - e1 * glm::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.0f, 1.0f);
    glm::vec2 pq2 = v2 - e2 * glm::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.0f, 1.0f);
    // The sign s undoes the winding, so the second component is positive inside for either corner
    // order. The componentwise minimum keeps the nearest edge's squared distance, and a sign that
    // is positive only inside all three edges.
    float s = glm::sign(e0.x * e2.y - e0.y * e2.x);
    glm::vec2 d = glm::min(glm::min(glm::vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                    glm::vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                           glm::vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -std::sqrt(d.x) * glm::sign(d.y);
}
// Turns a filled shape into a line along its edge, THICKNESS wide to each side.
float onion(float d, float thickness) { return std::abs(d) - thickness; }

float gear(glm::vec2 p) {
    const glm::vec2 c(0.5f);
    glm::vec2 q = p - c;
    float d = glm::length(q) - 0.25f;
    // Eight short, broad teeth around the rim.
    float ang = std::atan2(q.y, q.x);
    float sector = 2.0f * kPi / 8.0f;
    // The angle of the nearest tooth, so one box serves all eight: a point at 50 degrees rounds to
    // 45 and is turned back to 5, beside the tooth on the x axis.
    float a = std::round(ang / sector) * sector;
    glm::vec2 r(std::cos(-a) * q.x - std::sin(-a) * q.y, std::sin(-a) * q.x + std::cos(-a) * q.y);
    d = std::min(d, box(r, glm::vec2(0.29f, 0.0f), glm::vec2(0.08f, 0.075f), 0.025f));
    return std::max(d, -(glm::length(q) - 0.1f));
}

float retry(glm::vec2 p) {
    // An arc with round ends, open over the upper right, and an arrow head on its right-hand end
    // pointing the way the arc turns.
    const glm::vec2 c(0.5f, 0.48f);
    const float R = 0.25f, th = 0.055f;
    const float a0 = glm::radians(15.0f), a1 = glm::radians(95.0f);
    glm::vec2 q = p - c;
    float ang = std::atan2(q.y, q.x);
    const glm::vec2 e0 = c + R * glm::vec2(std::cos(a0), std::sin(a0));
    const glm::vec2 e1 = c + R * glm::vec2(std::cos(a1), std::sin(a1));
    // Within the gap the nearest part of the arc is one of its two ends; elsewhere it is the ring.
    // Both bounds lie inside atan2's range, so no wrapping is needed.
    float d = (ang > a0 && ang < a1) ? std::min(glm::length(p - e0), glm::length(p - e1)) - th
                                     : std::abs(glm::length(q) - R) - th;
    const glm::vec2 n(std::cos(a0), std::sin(a0)), t(-n.y, n.x);
    const float head = triangle(p, e0 + t * 0.16f, e0 + n * 0.14f - t * 0.02f, e0 - n * 0.14f - t * 0.02f) - 0.01f;
    return std::min(d, head);
}

float next(glm::vec2 p) {
    float t = triangle(p, {0.24f, 0.22f}, {0.24f, 0.78f}, {0.66f, 0.5f}) - 0.02f;
    return std::min(t, box(p, {0.73f, 0.5f}, {0.055f, 0.27f}, 0.03f));
}

float finger(glm::vec2 p) {
    float d = segment(p, {0.44f, 0.50f}, {0.44f, 0.84f}, 0.075f);       // index finger
    d = std::min(d, box(p, {0.53f, 0.33f}, {0.19f, 0.17f}, 0.09f));      // palm and folded fingers
    d = std::min(d, segment(p, {0.35f, 0.34f}, {0.22f, 0.48f}, 0.065f));  // thumb
    return d;
}

float eye(glm::vec2 p) {
    // An almond from two overlapping circles, outlined, with a round pupil.
    float upper = circle(p, {0.5f, 0.146f}, 0.534f);
    float lower = circle(p, {0.5f, 0.854f}, 0.534f);
    // The overlap spans about 0.1 to 0.9 across and 0.32 to 0.68 up, as half its height is 0.534 -
    // 0.354 = 0.18.
    float almond = std::max(upper, lower);
    return std::min(onion(almond, 0.05f), circle(p, {0.5f, 0.5f}, 0.1f));
}

float closeX(glm::vec2 p) {
    return std::min(segment(p, {0.25f, 0.25f}, {0.75f, 0.75f}, 0.07f),
                    segment(p, {0.25f, 0.75f}, {0.75f, 0.25f}, 0.07f));
}

float check(glm::vec2 p) {
    return std::min(segment(p, {0.2f, 0.52f}, {0.42f, 0.3f}, 0.075f),
                    segment(p, {0.42f, 0.3f}, {0.82f, 0.72f}, 0.075f));
}

float bulb(glm::vec2 p) {
    // A round glass on a short neck, over a screw base of two bands, and three short rays.
    float d = circle(p, {0.5f, 0.6f}, 0.2f);
    d = std::min(d, box(p, {0.5f, 0.41f}, {0.095f, 0.06f}, 0.02f));
    d = std::min(d, box(p, {0.5f, 0.3f}, {0.1f, 0.028f}, 0.028f));
    d = std::min(d, box(p, {0.5f, 0.22f}, {0.07f, 0.026f}, 0.026f));
    d = std::min(d, segment(p, {0.5f, 0.87f}, {0.5f, 0.94f}, 0.03f));
    d = std::min(d, segment(p, {0.28f, 0.8f}, {0.23f, 0.85f}, 0.03f));
    d = std::min(d, segment(p, {0.72f, 0.8f}, {0.77f, 0.85f}, 0.03f));
    return d;
}

float play(glm::vec2 p) { return triangle(p, {0.3f, 0.2f}, {0.3f, 0.8f}, {0.8f, 0.5f}) - 0.03f; }

float speaker(glm::vec2 p) {
    // A small box and the cone flaring out of it to the right.
    const float body = box(p, {0.25f, 0.5f}, {0.07f, 0.1f}, 0.02f);
    const float cone = triangle(p, {0.24f, 0.5f}, {0.5f, 0.76f}, {0.5f, 0.24f}) - 0.015f;
    return std::min(body, cone);
}

float sound(glm::vec2 p) {
    // Two arcs of sound beside the speaker, on its right only.
    const glm::vec2 c(0.46f, 0.5f);
    const glm::vec2 q = p - c;
    // Outside a wedge of about 51 degrees either way there is no wave, and this huge value loses
    // the minimum to the speaker.
    float waves = 1e9f;
    if (q.x > 0.0f && std::abs(q.y) < q.x * 1.25f)
        waves = std::min(std::abs(glm::length(q) - 0.14f) - 0.035f, std::abs(glm::length(q) - 0.27f) - 0.035f);
    return std::min(speaker(p), waves);
}

float soundOff(glm::vec2 p) {
    return std::min({speaker(p), segment(p, {0.6f, 0.38f}, {0.82f, 0.62f}, 0.045f),
                     segment(p, {0.6f, 0.62f}, {0.82f, 0.38f}, 0.045f)});
}

struct IconDef {
    std::string_view name;
    float (*shape)(glm::vec2);
};
// The single list of icons: build, known and names all loop over it, so a new row needs no other
// change there.
const IconDef kIcons[] = {{"settings", gear}, {"retry", retry},  {"next", next},   {"finger", finger},
                          {"eye", eye},       {"close", closeX}, {"check", check}, {"play", play},
                          {"sound", sound},   {"sound_off", soundOff}, {"bulb", bulb}};

}  // namespace

bool IconSet::build(SpriteAtlas& atlas) {
    regions_.clear();
    std::vector<std::uint8_t> img(static_cast<std::size_t>(kSize) * kSize);
    for (const IconDef& def : kIcons) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Atlas rows run top-down; icon units run bottom-up.
                glm::vec2 p((float(x) + 0.5f) / kSize, 1.0f - (float(y) + 0.5f) / kSize);
                float dTexels = def.shape(p) * kSize;
                // The edge maps to 128 and the inside is brighter: 4 texels in gives 192, 8 or
                // more in clamps to 255, and 8 or more out gives 0.
                float v = 128.0f - dTexels * (128.0f / kRange);
                img[static_cast<std::size_t>(y) * kSize + x] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        AtlasRegion r;
        // If the atlas refuses an icon the build stops, but those added before it can still be
        // found.
        if (!atlas.add(kSize, kSize, img.data(), r)) return false;
        regions_.emplace_back(def.name, r);
    }
    return true;
}

// The result points into regions_, so another build invalidates it; null means the name is unknown
// or was not built.
const AtlasRegion* IconSet::find(std::string_view name) const {
    for (auto& r : regions_)
        if (r.first == name) return &r.second;
    return nullptr;
}

bool IconSet::known(std::string_view name) {
    for (const IconDef& d : kIcons)
        if (d.name == name) return true;
    return false;
}

const std::vector<std::string_view>& IconSet::names() {
    // Filled on the first call and kept for the rest of the run; the views point at string
    // literals, which last as long.
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> v;
        for (const IconDef& d : kIcons) v.push_back(d.name);
        return v;
    }();
    return all;
}

}  // namespace engine
