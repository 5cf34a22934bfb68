/*
 * Runs the solver and the difficulty assessment from the command line and turns their results into
 * text, files and an exit status. One command solves a single stage, plays the track found again
 * from its written form and saves it; the other assesses a list of stages through one shared trial
 * pool and joins the results into a Markdown report. Progress and faults go to standard error, so
 * standard output carries only the verdict line or the report.
 */
#include "tools/commands.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/assess.h"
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
            // The carriage return goes back to the start of the line, and padding to 78 columns
            // wipes what a longer earlier text left behind.
            std::fprintf(stderr, "\r%-78s", text.c_str());
            shown_ = true;
        } else if (seconds - last_ >= 5.0) {
            last_ = seconds;
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        std::fflush(stderr);
    }
    // Moves off the rewritten line so that the next message starts on its own; without a terminal,
    // or when nothing was shown, it prints nothing.
    void end() {
        if (tty_ && shown_) std::fprintf(stderr, "\n");
        shown_ = false;
    }

private:
    bool tty_;
    bool shown_ = false;
    // Starts far enough below zero that the first call prints even at 0 s: 0 - (-10) passes the 5
    // second test.
    double last_ = -10.0;
};

std::string describe(int stage, const SolveProgress& p) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "stage %d: phase %d/%d, %ld strokes played, %d won, %.1f s", stage, p.phase,
                  p.phases, p.plays, p.wins, p.seconds);
    return buf;
}

/// What the report's columns mean, above the table.
std::string assessmentHeader() {
    // The figures here are plain text, tied to nothing in the code: the stages that keep their
    // places repeat the list assessCommand passes on, so the two have to change together.
    return "# Stage difficulty\n\n"
           "Made by `strokefall --assess all --out docs/stage-difficulty.md`; every figure comes from plays "
           "of the real game, headless, and is the same on any machine.\n\n"
           "- *random strokes won*: straight strokes of 1 to 4 units, drawn at 5 to 30 pixels a frame and "
           "lifted at any moment before the stage is lost untouched, each cutting at least one piece; the "
           "share that wins. The same stage always gets the same strokes.\n"
           "- *best stroke*: of the first robust wins the solver finds (wins also drawn 3 frames early or "
           "late and 10 pixels off), the one that stands the most: how many frames earlier and later it may "
           "be drawn, and how many pixels off in all of eight directions (in steps of 4), and still win.\n"
           "- *search's first win*: how many plans the solver tried, in its order, up to its first win.\n"
           "- *ease*: the three measures, each scaled to 0..1 and summed (win rate on a log scale from 1 in "
           "1000 to 1 in 2; 60 frames of leeway each way; 40 pixels).\n"
           "- *suggested place*: a ramp from easy to hard by ease; stages 1, 23, 26 and 27, whose rules "
           "differ, keep their places. This is a suggestion for whoever sets the stages' order: making the "
           "report renumbers nothing.\n\n";
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    // Closing flushes what is still buffered, so a full disk shows in the stream's state before it
    // is tested.
    f.close();
    return static_cast<bool>(f);
}

}  // namespace

int solveCommand(int stage, const ToolOptions& options) {
    const std::string out = options.outFile.empty() ? "stage" + std::to_string(stage) + "-solution.json" : options.outFile;
    SolveOptions so;
    so.stage = stage;
    so.contentDir = options.contentDir;
    // Zero counts as unset along with -1, so both give 60 s.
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
    // A parse failure skips the play, and either failure ends here with status 1 before anything
    // is written, so an existing file at the output path stays as it was.
    if (!engine::PointerTrack::parse(text, back, error) || runner.play(back).verdict != Verdict::Won) {
        std::cerr << "strokefall: the stroke found did not win again when replayed\n";
        std::cout << "unsolved" << std::endl;
        return 1;
    }
    if (!writeFile(out, text)) {
        std::cerr << "strokefall: cannot write " << out << "\n";
        return 2;
    }
    for (const Stroke& s : r.best.plan.strokes)
        std::cerr << "a " << s.points.size() << "-point stroke from frame " << s.down << " to " << s.release() << "\n";
    std::cerr << "it stood " << r.best.checksPassed << " of " << r.best.checks << " nearby variants\n";
    std::cout << "solved: " << out << std::endl;
    return 0;
}

int assessCommand(const std::string& stages, const ToolOptions& options) {
    std::vector<int> list;
    if (stages == "all") {
        // Every stage that has a scene.
        for (int n = 1; n <= 27; ++n)
            if (std::filesystem::exists(options.contentDir + "/scenes/stage" + std::to_string(n) + ".json")) list.push_back(n);
    } else {
        list.push_back(std::stoi(stages));
    }
    AssessOptions ao;
    ao.contentDir = options.contentDir;
    // Otherwise AssessOptions keeps its own 20 s, not the 60 s of a solve.
    if (options.seconds > 0) ao.seconds = options.seconds;
    // One pool serves the whole list, and the thread count goes in here rather than through the
    // assess options.
    TrialPool pool(options.contentDir, options.threads);
    std::vector<StageAssessment> results;
    ProgressLine line;
    for (int n : list) {
        results.push_back(assessStage(n, ao, pool, [&](const SolveProgress& p) { line.show(describe(n, p), p.seconds); }));
        line.end();
        const StageAssessment& a = results.back();
        // A stage that fails is named here and still goes to assessmentReport with the others; the
        // loop carries on.
        if (!a.error.empty()) std::cerr << "stage " << n << ": " << a.error << "\n";
        else
            std::cerr << "stage " << n << ": " << a.randomWins << " of " << a.randomPlays << " random strokes won"
                      << (a.solved ? ", best stroke " + std::to_string(a.earlier) + "/" + std::to_string(a.later) +
                                         " frames, " + std::to_string(a.place) + " px"
                                   : ", unsolved")
                      << "\n";
    }
    // Stages whose rules differ from the rest keep their places.
    const std::string report = assessmentHeader() + assessmentReport(results, {1, 23, 26, 27});
    // Printed before the file is tried, so a failed write costs status 2 but not the report.
    std::cout << report;
    if (!options.outFile.empty() && !writeFile(options.outFile, report)) {
        std::cerr << "strokefall: cannot write " << options.outFile << "\n";
        return 2;
    }
    return 0;
}

}  // namespace tools
