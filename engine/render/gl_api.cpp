/*
 * Defines the desktop build's OpenGL ES function pointers, null until load fills them in list
 * order through the caller's lookup; a browser build compiles none of this.
 */
#include "engine/render/gl_api.h"

#if !defined(__EMSCRIPTEN__)

namespace engine::gl {

#define STROKEFALL_GL_DEFINE(type, name) type name = nullptr;
STROKEFALL_GL_FUNCTIONS(STROKEFALL_GL_DEFINE)
#undef STROKEFALL_GL_DEFINE

namespace {
bool gLoaded = false;
}  // namespace

bool load(void* (*lookup)(const char* name), std::string& error) {
    // Cleared first, so a failed reload reads as not loaded even if older pointers remain.
    gLoaded = false;
#define STROKEFALL_GL_LOOK_UP(type, name)                         \
    name = reinterpret_cast<type>(lookup(#name));                 \
    if (!name) {                                                  \
        error = "the OpenGL ES function " #name " is missing";    \
        return false;                                             \
    }
    STROKEFALL_GL_FUNCTIONS(STROKEFALL_GL_LOOK_UP)
#undef STROKEFALL_GL_LOOK_UP
    gLoaded = true;
    return true;
}

bool loaded() { return gLoaded; }

}  // namespace engine::gl

#endif
