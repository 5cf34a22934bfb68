#pragma once
#include <string>

namespace app {

/// What the command line asked for.
struct Options {
    bool headless = false;
    int frames = -1;  ///< -1: run until quit
    std::string replayFile;
    std::string dataDir;
    std::string configFile;
    std::string contentDir;
    std::string screenshotFile;
    std::string deeplink;  ///< an address the game is opened with, as a phone hands one over
    int windowWidth = 720;
    int windowHeight = 1280;
    bool dumpStore = false;
    bool checkContent = false;
    bool help = false;
    bool verbose = false;  ///< echo the log to the terminal in window play too
    // Developer tools: the stage solver and the difficulty report.
    int solveStage = 0;
    std::string assessStages;  ///< a stage number or "all"
    std::string stageTableTracks;  ///< --stage-table: the folder of the stages' recorded tracks
    std::string outFile;
    double seconds = -1.0;  ///< -1: the tool's default
    int threads = 0;        ///< 0: every core
    // The stage editor (desktop only).
    std::string editScene;
    std::string exportReplay;  ///< a track to draw into an animated GIF (--out)
};

/// Parses ARGV; on a fault returns false with a message in ERROR.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
/// What each option does and its limits, for --help and after a fault.
const char* usage();

}  // namespace app
