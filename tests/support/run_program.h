#pragma once
// Runs the game's own program as a player or a script would, capturing what it prints.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testing_support {

struct ProgramResult {
    int status = -1;  ///< exit status, -1 when it did not exit normally
    std::string out;  ///< standard output, and standard error unless it was redirected in ARGS
};

/// Runs COMMAND, a shell command line chosen by the test itself.
inline ProgramResult runCommand(const std::string& command, bool withStderr = true) {
    std::string cmd = command + (withStderr ? " 2>&1" : " 2>/dev/null");
    ProgramResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

/// Runs the game binary with ARGS, a shell-quoted argument string chosen by the test itself.
inline ProgramResult runGame(const std::string& args, bool withStderr = true) {
    return runCommand(std::string("'") + STROKEFALL_BINARY + "' " + args, withStderr);
}

}  // namespace testing_support
