/*
 * Stores a float mix as a 16-bit WAV file and measures the loudness of such a mix. Header fields
 * and samples go through the same little-endian writers, so the bytes are the same on any host.
 */
#include "engine/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

void put16(std::FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, std::uint32_t v) {
    put16(f, static_cast<std::uint16_t>(v & 0xffff));
    put16(f, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool writeWav(const std::string& path, const std::vector<float>& stereo, int rate, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    // Both channels are already in the size: one second at 44100 Hz is 88200 values, 176400 bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(stereo.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // Counts what follows this field: 4 for the WAVE tag, 24 for the format chunk, 8 for the data
    // chunk's header.
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, 2);
    put32(f, static_cast<std::uint32_t>(rate));
    put32(f, static_cast<std::uint32_t>(rate) * 4);
    put16(f, 4);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (float s : stereo) {
        const float c = std::clamp(s, -1.0f, 1.0f);
        // Scaling by 32767 is symmetric, so -1 becomes -32767 and full scale cannot overflow.
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    const bool ok = std::fclose(f) == 0;
    if (!ok) error = "cannot write " + path;
    return ok;
}

// The range counts single values, not stereo frames, and its end is cut to the size.
MixStats mixStats(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
    MixStats m;
    to = std::min(to, stereo.size());
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        const float a = std::abs(stereo[i]);
        m.peak = std::max(m.peak, a);
        sum += double(a) * a;
        if (a >= 0.999f) ++m.clipped;
    }
    // An empty or reversed range keeps the zero, avoiding a division by zero or a wrapped unsigned
    // difference.
    if (to > from) m.rms = static_cast<float>(std::sqrt(sum / double(to - from)));
    return m;
}

}  // namespace engine
