#include "app/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/web_address.h"

extern char** environ;

namespace app {

bool openUrl(const std::string& url) {
    if (!engine::isWebAddress(url)) return false;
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
}

}  // namespace app
