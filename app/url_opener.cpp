#include "app/url_opener.h"

#include "engine/core/web_address.h"

#ifdef __EMSCRIPTEN__
#include "engine/platform/web/web_page.h"
#else
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;
#endif

namespace app {

bool openUrl(const std::string& url) {
    if (!engine::isWebAddress(url)) return false;
#ifdef __EMSCRIPTEN__
    return engine::web::openInNewTab(url);
#else
    // The address is one argument vector entry of xdg-open, never text for a shell.
    std::string prog = "xdg-open";
    char* args[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, args, environ) != 0) return false;
    // Reap the launcher in the background so no zombie is left.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#endif
}

}  // namespace app
