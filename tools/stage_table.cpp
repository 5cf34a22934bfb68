// The stages' design table: what each stage is about and how it measures up to the rules every
// stage keeps, from plays of the real game.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/pointer_track.h"
#include "engine/scene/content_library.h"
#include "tools/commands.h"
#include "tools/stage_measure.h"
#include "tools/trial.h"

namespace tools {

namespace {

// Gives an empty string when the file cannot be read, is not valid JSON or has no text under
// "idea"; the row is then printed with a blank cell.
std::string ideaOf(const std::string& contentDir, int stage) {
    std::string text;
    if (!engine::ContentLibrary::readFile(contentDir + "/scenes/stage" + std::to_string(stage) + ".json", text)) return "";
    // The last argument turns parse exceptions off; bad text yields a discarded value, which fails
    // the is_object test.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("idea") || !doc["idea"].is_string()) return "";
    return doc["idea"].get<std::string>();
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

}  // namespace

int stageTableCommand(const std::string& tracks, const ToolOptions& options) {
    TrialPool pool(options.contentDir, options.threads);
    TrialRunner& runner = pool.runner(0);
    std::ostringstream out;
    out << "| stage | idea | left alone | winning stroke lifted | may be drawn earlier / later | may be drawn off "
           "in every direction |\n"
           "|---:|---|---|---:|---:|---:|\n";
    for (int n = 1; n <= 27; ++n) {
        std::ifstream probe(options.contentDir + "/scenes/stage" + std::to_string(n) + ".json");
        // A number without a scene file leaves no row, so gaps in the numbering are fine.
        if (!probe) continue;
        // 3600 frames are one minute at 60 a second. A stage still undecided by then is listed as
        // waiting.
        const IdleEnd idle = playIdle(runner, n, 3600);
        std::string alone = idle.verdict == Verdict::Lost  ? "lost at " + seconds(idle.seconds())
                            : idle.verdict == Verdict::Won ? "**won** at " + seconds(idle.seconds())
                                                           : "waits (winnable later)";
        std::string text, error;
        engine::PointerTrack win;
        const std::string file = tracks + "/stage" + std::to_string(n) + "-win.json";
        // The dashes stay in the row when no usable winning track is found.
        std::string lifted = "-", time = "-", place = "-";
        // The order matters: the text must be read before it is parsed, and the events must be
        // known non-empty before back() is called below.
        if (engine::ContentLibrary::readFile(file, text) && engine::PointerTrack::parse(text, win, error) &&
            !win.events.empty()) {
            // The frame of the track's last event, so frame 90 reads as 1.5 s.
            lifted = seconds(static_cast<double>(win.events.back().frame) / 60.0);
            const Leeway l = measureLeeway(pool, win);
            time = std::to_string(l.earlier) + " / " + std::to_string(l.later) + " frames";
            place = std::to_string(l.pixels) + " px";
        } else {
            std::cerr << "stage " << n << ": no winning track at " << file << "\n";
        }
        out << "| " << n << " | " << ideaOf(options.contentDir, n) << " | " << alone << " | " << lifted << " | " << time
            << " | " << place << " |\n";
        // Progress goes to the error stream, which keeps standard output to the table alone.
        std::cerr << "stage " << n << " measured\n";
    }
    std::cout << out.str();
    if (!options.outFile.empty()) {
        std::ofstream f(options.outFile, std::ios::binary | std::ios::trunc);
        f << out.str();
        // Catches a failed open as well, since writing to an unopened stream leaves it in a failed
        // state. The table has already been printed by then.
        if (!f) {
            std::cerr << "strokefall: cannot write " << options.outFile << "\n";
            return 2;
        }
    }
    return 0;
}

}  // namespace tools
