/*
 * Opens the SDL shared library on the first call to load or symbol and looks functions up in it.
 * Both share one handle, and the first attempt's outcome, failure included, stands for the rest of
 * the run.
 */
#include "engine/platform/sdl2/sdl_library.h"

#include <dlfcn.h>

namespace engine::sdl {

namespace {

struct Library {
    void* handle = nullptr;
    std::string error;
    Library() {
        // The run-time name first; the development link's name where only that is installed.
        for (const char* name : {"libSDL2-2.0.so.0", "libSDL2.so"}) {
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle) return;
        }
        // dlerror tells of the latest failure, so the reason is the one for the second name.
        const char* why = dlerror();
        error = std::string("the SDL library cannot be loaded: ") + (why ? why : "not found");
    }
};

Library& library() {
    static Library lib;
    return lib;
}

}  // namespace

bool load(std::string* error) {
    Library& lib = library();
    if (!lib.handle && error) *error = lib.error;
    return lib.handle != nullptr;
}

void* symbol(const char* name) {
    Library& lib = library();
    return lib.handle ? dlsym(lib.handle, name) : nullptr;
}

}  // namespace engine::sdl
