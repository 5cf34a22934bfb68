// Pointer tracks from anywhere: parsed or refused with a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/pointer_track.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::PointerTrack track;
    std::string error;
    engine::PointerTrack::parse(std::string(reinterpret_cast<const char*>(data), size), track, error);
    return 0;
}
