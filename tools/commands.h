#pragma once
// The command-line faces of the developer tools: `--solve` and `--assess`.
#include <string>

namespace tools {

struct ToolOptions {
    std::string contentDir;
    std::string outFile;    ///< empty: the tool's default
    double seconds = -1.0;  ///< -1: the tool's default
    int threads = 0;        ///< 0: every core
};

/// Searches STAGE for a winning stroke and writes it as a replayable track (default
/// "stageN-solution.json"). Shows progress on standard error and ends with "solved: FILE" or
/// "unsolved" on standard output. Returns the exit status: 0 solved, 1 unsolved, 2 a fault.
int solveCommand(int stage, const ToolOptions& options);

/// Writes the difficulty report of one stage ("7") or of every stage ("all") as a Markdown table
/// (default: standard output only). Returns the exit status.
int assessCommand(const std::string& stages, const ToolOptions& options);

/// Writes the table of the stages' design (default: standard output only): each stage's idea,
/// how it ends when left alone, and how far its winning track (TRACKS/stageN-win.json) may be
/// drawn off and still win. Returns the exit status.
int stageTableCommand(const std::string& tracks, const ToolOptions& options);

}  // namespace tools
