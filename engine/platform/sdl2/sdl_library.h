#pragma once
#include <string>

/* SDL (the window and the sound) is loaded at its first use, not with the program: a run that
   opens neither (headless play, replays, tests, tools) never loads it nor the score of libraries
   it brings, which is most of a headless start. Code that calls SDL includes <SDL.h> for the
   declarations and calls through SDL_CALL(SDL_Function)(arguments), after `sdl::load` said yes.
   The browser build links its SDL, and SDL_CALL is the plain call there. */

namespace engine::sdl {

#ifdef __EMSCRIPTEN__
inline bool load(std::string* = nullptr) { return true; }
#else
/// Loads the SDL library once; true when it is there. ERROR says why it is not.
bool load(std::string* error = nullptr);
/// The address of the SDL function NAME, or null when SDL or the function is missing.
void* symbol(const char* name);
#endif

}  // namespace engine::sdl

#ifdef __EMSCRIPTEN__
#define SDL_CALL(fn) ::fn
#else
// Each call site looks its function up once.
#define SDL_CALL(fn)                                                                             \
    ([]() {                                                                                      \
        static const auto address = reinterpret_cast<decltype(&::fn)>(::engine::sdl::symbol(#fn)); \
        return address;                                                                          \
    }())
#endif
