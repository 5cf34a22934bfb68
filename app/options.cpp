/*
 * Turns the argument vector into an Options record and holds the help text. parseOptions makes one
 * pass from left to right: an option that takes a value consumes the next argument, numbers and
 * scene names are checked on the spot, and the first fault ends the parse with a message. Rules
 * that link two options are applied after the pass, so the order on the command line does not
 * matter to them. A repeated option overwrites the earlier value.
 */
#include "app/options.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace app {

// The ranges and defaults here are plain words, not built from the checks, so a limit changed in
// parseOptions or a default changed in Options must be changed here too. The stage limit 27, for
// one, also stands in the --solve and --assess branches.
const char* usage() {
    return "usage: strokefall [OPTION]...\n"
           "Plays Strokefall in a window (mouse or touch). Progress is saved as you play.\n"
           "\n"
           "  --help, -h            show this help and exit\n"
           "  --data-dir DIR        folder of the saved progress (progress.db) and the log\n"
           "                        (strokefall.log); created when missing; default\n"
           "                        $XDG_DATA_HOME/strokefall or ~/.local/share/strokefall\n"
           "                        (a replay without it plays in a temporary folder)\n"
           "  --config FILE         a JSON object of settings that override content/settings.json\n"
           "                        key by key; an unknown key is a warning, a value of the wrong\n"
           "                        kind or a scene that does not exist stops the start\n"
           "  --content DIR         play the scenes, templates and settings of DIR instead of the\n"
           "                        shipped content/ folder\n"
           "  --size WxH            window size in pixels, 64 to 8192 each (default 720x1280, a\n"
           "                        phone held upright), shrunk to the same shape on a monitor\n"
           "                        too small for it; the window can be resized while playing\n"
           "  --verbose             also print the game's log on the terminal (in a window it\n"
           "                        only goes to strokefall.log); with --replay, also a digest\n"
           "                        of every frame's object poses, to compare two builds\n"
           "  --headless            run without a window or sound (the log goes to the terminal)\n"
           "  --frames N            stop after N frames, 0 to 100000000 (one frame is 1/60 s\n"
           "                        headless); without it the game runs until it is closed\n"
           "  --replay FILE         play a recorded pointer track (JSON) headless and print\n"
           "                        \"verdict: won\", \"verdict: lost\" or \"verdict: undecided\";\n"
           "                        with --screenshot it plays in a window instead\n"
           "  --screenshot FILE     write the last frame drawn to FILE (PNG) on exit; with\n"
           "                        --frames N that is frame N\n"
           "  --deeplink URL        open the game through a deep link, as a phone would; the\n"
           "                        query \"optout=1\" (strokefall://open?optout=1) turns off the\n"
           "                        outside services' use of the player's data\n"
           "  --solve N             search stage N (1 to 27) headless on every core for a winning\n"
           "                        stroke and write it as a replayable track; prints\n"
           "                        \"solved: FILE\" or \"unsolved\" (desktop only)\n"
           "  --assess N|all        print the difficulty report of stage N (1 to 27) or of every\n"
           "                        stage as a Markdown table (desktop only)\n"
           "  --stage-table DIR     print each stage's idea and how it keeps the stage rules,\n"
           "                        measured with its winning track DIR/stageN-win.json\n"
           "                        (desktop only)\n"
           "  --out FILE            where --solve writes its track, --assess and --stage-table\n"
           "                        their tables\n"
           "  --seconds S           how long --solve may search, above 0 up to 86400 (default 60)\n"
           "  --threads N           how many cores --solve and --assess use, 1 to 1024 (default\n"
           "                        all)\n"
           "  --dump-store          print every saved key as key<TAB>type<TAB>value and exit\n"
           "  --check-content       load every scene, template and setting of the content, print\n"
           "                        the faults and exit (status 1 when there are any)\n"
           "  --edit NAME           open the stage editor on the scene NAME (scenes/NAME.json;\n"
           "                        a new stage from the shared base when there is none); NAME\n"
           "                        is letters, digits, _ and - only (desktop only)\n"
           "  --export-replay TRACK --out FILE.gif\n"
           "                        draw the play of a recorded track, in a window nobody sees,\n"
           "                        into an animated GIF 360 pixels wide (with --frames N only\n"
           "                        the stage's first N frames; desktop only)\n"
           "\n"
           "Exit status: 0 on success, 1 when the game could not run (no window, broken\n"
           "content), 2 for a bad option, setting or file, 3 when a game already runs with\n"
           "the same data folder.\n";
}

// Accepts whole numbers from 0 to 100000000 and writes out only on success. The ceiling makes the
// narrowing from long to int lossless; callers with a tighter range test it themselves afterwards.
static bool toInt(const char* s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    // Empty text needs its own test, because strtol then stops at the terminator just as after a
    // full number. A stop anywhere else means stray characters: for 12a, end points at the a. A
    // number too big for long comes back as the largest long, which the upper bound refuses.
    if (!s[0] || *end || v < 0 || v > 100000000) return false;
    out = static_cast<int>(v);
    return true;
}

// Fields are written as the arguments are read, so after a false return out may be half filled.
// --help is only noted, so a fault elsewhere on the line still wins over it.
bool parseOptions(int argc, char** argv, Options& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves i past the value so that the loop does not read it as an option. The text is taken
        // whatever it looks like: in --out --verbose the file name becomes --verbose.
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
        else if (a == "--verbose") out.verbose = true;
        else if (a == "--frames") {
            std::string v;
            if (!value(v)) return false;
            // toInt gives no negative number, so the -1 that means running until quit comes only
            // from leaving the option out, while 0 is a real request for no frames.
            if (!toInt(v.c_str(), out.frames)) {
                error = "--frames needs a whole number from 0 to 100000000";
                return false;
            }
        } else if (a == "--size") {
            std::string v;
            if (!value(v)) return false;
            // The text is cut at the first x: 720x1280 gives 720 and 1280, while 720x1280x2 leaves
            // 1280x2, which toInt refuses. With nothing after the x, substr starts at the very end
            // of the string, which is allowed and yields an empty text, refused as well.
            auto x = v.find('x');
            if (x == std::string::npos || !toInt(v.substr(0, x).c_str(), out.windowWidth) ||
                !toInt(v.substr(x + 1).c_str(), out.windowHeight) || out.windowWidth < 64 ||
                out.windowHeight < 64 || out.windowWidth > 8192 || out.windowHeight > 8192) {
                error = "--size needs WIDTHxHEIGHT in pixels, each from 64 to 8192, e.g. 720x1280";
                return false;
            }
        } else if (a == "--solve") {
            std::string v;
            if (!value(v)) return false;
            // Stages count from 1, which leaves 0 in solveStage free to mean that no solving was
            // asked for.
            if (!toInt(v.c_str(), out.solveStage) || out.solveStage < 1 || out.solveStage > 27) {
                error = "--solve needs a stage number from 1 to 27";
                return false;
            }
        } else if (a == "--assess") {
            if (!value(out.assessStages)) return false;
            // n serves the range check alone; the choice stays text because it may also be the
            // word all.
            int n = 0;
            if (out.assessStages != "all" && (!toInt(out.assessStages.c_str(), n) || n < 1 || n > 27)) {
                error = "--assess needs a stage number from 1 to 27, or all";
                return false;
            }
        } else if (a == "--stage-table") {
            if (!value(out.stageTableTracks)) return false;
        } else if (a == "--out") {
            if (!value(out.outFile)) return false;
        } else if (a == "--seconds") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            out.seconds = std::strtod(v.c_str(), &end);
            // The lower bound is written as a negation so that nan, which strtod accepts, is
            // refused: no ordered comparison with it holds. inf passes that test but fails the
            // upper bound.
            if (v.empty() || *end || !(out.seconds > 0.0) || out.seconds > 86400.0) {
                error = "--seconds needs a number of seconds above 0";
                return false;
            }
        } else if (a == "--threads") {
            std::string v;
            if (!value(v)) return false;
            if (!toInt(v.c_str(), out.threads) || out.threads < 1 || out.threads > 1024) {
                error = "--threads needs a whole number from 1 to 1024";
                return false;
            }
        } else if (a == "--edit") {
            if (!value(out.editScene)) return false;
            // The name ends up in a path, scenes/NAME.json, so neither a dot nor a slash may get
            // through: ../intro is refused at its first character.
            bool ok = !out.editScene.empty() && out.editScene.size() <= 64;
            // isalnum is defined only for EOF and the values of unsigned char, so a char that may
            // be negative, such as a byte of UTF-8 text, has to be cast first.
            for (char c : out.editScene)
                ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-');
            if (!ok) {
                error = "--edit needs a scene name of 1 to 64 letters, digits, _ or - (no path)";
                return false;
            }
        } else if (a == "--export-replay") {
            if (!value(out.exportReplay)) return false;
        } else if (a == "--replay") {
            if (!value(out.replayFile)) return false;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--config") {
            if (!value(out.configFile)) return false;
        } else if (a == "--content") {
            if (!value(out.contentDir)) return false;
        } else if (a == "--deeplink") {
            if (!value(out.deeplink)) return false;
        } else if (a == "--screenshot") {
            if (!value(out.screenshotFile)) return false;
        } else {
            error = "unknown option " + std::string(a);
            return false;
        }
    }
    // Tested after the loop since either option may come first. Only a typed --headless can trip
    // this, because the replay rule below has not run yet.
    if (out.headless && !out.screenshotFile.empty()) {
        error = "--screenshot needs a window: leave out --headless";
        return false;
    }
    // An --out with an empty value counts as missing here.
    if (!out.exportReplay.empty() && out.outFile.empty()) {
        error = "--export-replay needs --out FILE.gif";
        return false;
    }
    // A replay runs headless unless a screenshot of it is asked for.
    if (!out.replayFile.empty() && out.screenshotFile.empty()) out.headless = true;
    return true;
}

}  // namespace app
