#include "app/options.h"

#include <cstdlib>
#include <string_view>

namespace app {

const char* usage() {
    return "usage: strokefall [--headless] [--frames N] [--replay FILE] [--data-dir DIR] [--size WxH]\n"
           "                  [--config FILE] [--content DIR] [--screenshot FILE --frames N]\n"
           "                  [--dump-store] [--check-content]\n"
           "       strokefall --solve N [--out FILE] [--seconds S] [--threads T]\n"
           "       strokefall --assess N|all [--out FILE] [--seconds S] [--threads T]\n";
}

static bool toInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!s[0] || *end || v < 0 || v > 100000000) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseOptions(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (a == "--headless") out.headless = true;
        else if (a == "--dump-store") out.dumpStore = true;
        else if (a == "--check-content") out.checkContent = true;
        else if (a == "--help" || a == "-h") out.help = true;
        else if (a == "--frames") {
            std::string v;
            if (!value(v)) return false;
            if (!toInt(v.c_str(), out.frames)) {
                error = "--frames needs a whole number";
                return false;
            }
        } else if (a == "--size") {
            std::string v;
            if (!value(v)) return false;
            auto x = v.find('x');
            if (x == std::string::npos || !toInt(v.substr(0, x).c_str(), out.windowWidth) ||
                !toInt(v.substr(x + 1).c_str(), out.windowHeight) || out.windowWidth < 64 ||
                out.windowHeight < 64 || out.windowWidth > 8192 || out.windowHeight > 8192) {
                error = "--size needs WIDTHxHEIGHT in pixels, e.g. 720x1280";
                return false;
            }
        } else if (a == "--solve") {
            std::string v;
            if (!value(v)) return false;
            if (!toInt(v.c_str(), out.solveStage) || out.solveStage < 1 || out.solveStage > 27) {
                error = "--solve needs a stage number from 1 to 27";
                return false;
            }
        } else if (a == "--assess") {
            if (!value(out.assessStages)) return false;
            int n = 0;
            if (out.assessStages != "all" && (!toInt(out.assessStages.c_str(), n) || n < 1 || n > 27)) {
                error = "--assess needs a stage number from 1 to 27, or all";
                return false;
            }
        } else if (a == "--out") {
            if (!value(out.outFile)) return false;
        } else if (a == "--seconds") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            out.seconds = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(out.seconds > 0.0) || out.seconds > 86400.0) {
                error = "--seconds needs a number of seconds above 0";
                return false;
            }
        } else if (a == "--threads") {
            std::string v;
            if (!value(v)) return false;
            if (!toInt(v.c_str(), out.threads) || out.threads < 1 || out.threads > 1024) {
                error = "--threads needs a whole number from 1";
                return false;
            }
        } else if (a == "--replay") {
            if (!value(out.replayFile)) return false;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--config") {
            if (!value(out.configFile)) return false;
        } else if (a == "--content") {
            if (!value(out.contentDir)) return false;
        } else if (a == "--screenshot") {
            if (!value(out.screenshotFile)) return false;
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    // A replay runs headless unless a screenshot of it is asked for.
    if (!out.replayFile.empty() && out.screenshotFile.empty()) out.headless = true;
    return true;
}

}  // namespace app
