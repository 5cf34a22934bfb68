#include "tools/commands.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "tools/solver.h"
#include "tools/trial.h"

namespace tools {

namespace {

/// Progress on standard error: one line rewritten in place on a terminal, a line every few
/// seconds otherwise (logs, CI).
class ProgressLine {
public:
    ProgressLine() : tty_(isatty(STDERR_FILENO) != 0) {}
    void show(const std::string& text, double seconds) {
        if (tty_) {
            std::fprintf(stderr, "\r%-78s", text.c_str());
            shown_ = true;
        } else if (seconds - last_ >= 5.0) {
            last_ = seconds;
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        std::fflush(stderr);
    }
    void end() {
        if (tty_ && shown_) std::fprintf(stderr, "\n");
        shown_ = false;
    }

private:
    bool tty_;
    bool shown_ = false;
    double last_ = -10.0;
};

std::string describe(int stage, const SolveProgress& p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "stage %d: phase %d/%d, %ld strokes played, %d won, %.1f s", stage, p.phase,
                  p.phases, p.plays, p.wins, p.seconds);
    return buf;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    f.close();
    return static_cast<bool>(f);
}

}  // namespace

int solveCommand(int stage, const ToolOptions& options) {
    const std::string out = options.outFile.empty() ? "stage" + std::to_string(stage) + "-solution.json" : options.outFile;
    SolveOptions so;
    so.stage = stage;
    so.contentDir = options.contentDir;
    so.seconds = options.seconds > 0 ? options.seconds : 60.0;
    so.threads = options.threads;
    ProgressLine line;
    so.progress = [&](const SolveProgress& p) { line.show(describe(stage, p), p.seconds); };
    const SolveResult r = solveStage(so);
    line.end();
    if (!r.error.empty()) {
        std::cerr << "strokefall: " << r.error << "\n";
        return 2;
    }
    std::cerr << describe(stage, r.totals) << "\n";
    if (!r.solved) {
        std::cout << "unsolved" << std::endl;
        return 1;
    }
    // What is written is what is checked: the text itself is read back and played once more.
    const std::string text = r.best.track.format();
    engine::PointerTrack back;
    std::string error;
    TrialRunner runner(options.contentDir);
    if (!engine::PointerTrack::parse(text, back, error) || runner.play(back).verdict != Verdict::Won) {
        std::cerr << "strokefall: the stroke found did not win again when replayed\n";
        std::cout << "unsolved" << std::endl;
        return 1;
    }
    if (!writeFile(out, text)) {
        std::cerr << "strokefall: cannot write " << out << "\n";
        return 2;
    }
    std::cerr << "cuts " << r.best.plan.stroke.points.size() << "-point stroke, lifted on frame "
              << r.best.plan.stroke.release() << ", stood " << r.best.checksPassed << " of " << r.best.checks
              << " nearby variants\n";
    std::cout << "solved: " << out << std::endl;
    return 0;
}

int assessCommand(const std::string& stages, const ToolOptions& options) {
    (void)stages;
    (void)options;
    std::cerr << "strokefall: --assess is not built yet\n";
    return 2;
}

}  // namespace tools
