/*
 * Replays a recorded track in a hidden window and turns what was drawn into an animated GIF.
 * exportReplay reads the track, sets up the world and runs it; a callback takes the window's
 * picture on every second frame, shrinks it with shrinkToRgb and hands it to GifWriter. The writer
 * must be opened before frames are added. From one frame to the next it keeps what each pixel was
 * last written from, so a later frame stores only the box that changed.
 */
#include "tools/editor/replay_gif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/core/world.h"
#include "engine/input/pointer_track.h"
#include "engine/platform/sdl2/sdl_backend.h"
#include "engine/scene/content_library.h"
#include "engine/scene/settings_file.h"
#include "engine/store/memory_store.h"
#include "game/game_components.h"
#include "tools/track_run.h"

namespace editor {

namespace {

constexpr int kTransparent = 255;  // the palette's last entry: "as the frame before"

std::string gifError(int code) {
    const char* s = GifErrorString(code);
    return s ? s : "GIF error " + std::to_string(code);
}

}  // namespace

struct GifWriter::File {
    GifFileType* gif = nullptr;
};

// Defined here, where File is complete: the unique_ptr member needs the whole type to destroy it.
GifWriter::GifWriter() = default;

// A failure has nowhere to go from here, so a caller that must know of it calls close first.
GifWriter::~GifWriter() {
    std::string ignored;
    close(ignored);
}

bool GifWriter::open(const std::string& path, int width, int height, std::string& error) {
    int code = 0;
    // Opened here rather than by name: the library would make the file readable by its owner
    // only, and a picture is made to be shared.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    GifFileType* gif = EGifOpenFileHandle(fd, &code);
    if (!gif) {
        ::close(fd);
        error = "cannot write " + path + ": " + gifError(code);
        return false;
    }
    // From here on close has something to release: if a header write below fails, the handle stays
    // in file_ and the destructor closes it.
    file_ = std::make_unique<File>();
    file_->gif = gif;
    width_ = width;
    height_ = height;
    // Looping, delays and transparency are extensions of the 89a version. It is set first because
    // the screen descriptor call writes the version out.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR) {
        error = "cannot write " + path + ": " + gifError(gif->Error);
        return false;
    }
    // Plays for ever.
    const unsigned char loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        error = "cannot write " + path + ": " + gifError(gif->Error);
        return false;
    }
    // An empty written_ is what makes the next add treat its frame as the first.
    written_.clear();
    return true;
}

// RGB must hold width_ * height_ * 3 bytes, in the size given to open.
bool GifWriter::add(const std::vector<std::uint8_t>& rgb, int delay, std::string& error) {
    if (!file_ || !file_->gif) {
        error = "the picture is not open";
        return false;
    }
    GifFileType* gif = file_->gif;
    const bool first = written_.empty();
    // Only the box of pixels that changed is written; the rest shows through.
    int x0 = 0, y0 = 0, x1 = width_ - 1, y1 = height_ - 1;
    std::vector<bool> changed(std::size_t(width_) * std::size_t(height_), true);
    if (!first) {
        x0 = width_, y0 = height_, x1 = -1, y1 = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(width_) + std::size_t(x);
                int d = 0;
                // The largest difference of the three channels counts, measured from what was last
                // written and not from the frame before, so a slow drift is still caught: from a
                // written 100, a 102 differs by 2 and is left alone, and a later 103 differs by 3
                // and is written.
                for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(rgb[i * 3 + c]) - int(written_[i * 3 + c])));
                changed[i] = d > 2;
                if (!changed[i]) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // nothing changed: one transparent pixel holds the time
    }
    const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    std::vector<GifByteType> r(std::size_t(bw) * bh), g(r.size()), b(r.size()), index(r.size());
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            const std::size_t s = (std::size_t(y0 + y) * std::size_t(width_) + std::size_t(x0 + x)) * 3;
            const std::size_t d = std::size_t(y) * std::size_t(bw) + std::size_t(x);
            r[d] = rgb[s];
            g[d] = rgb[s + 1];
            b[d] = rgb[s + 2];
        }
    // One entry fewer than the palette holds, so the quantizer uses indices 0 to 254 and 255 stays
    // free for kTransparent.
    int colors = 255;
    GifColorType palette[256] = {};
    if (GifQuantizeBuffer(unsigned(bw), unsigned(bh), &colors, r.data(), g.data(), b.data(), index.data(), palette) ==
        GIF_ERROR) {
        error = "the frame's colours could not be reduced";
        return false;
    }
    // FIRST was taken before this fills written_, so it still tells the first frame apart below,
    // where every pixel is then stored.
    if (written_.empty()) written_.assign(rgb.size(), 0);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            const std::size_t d = std::size_t(y) * std::size_t(bw) + std::size_t(x);
            const std::size_t i = std::size_t(y0 + y) * std::size_t(width_) + std::size_t(x0 + x);
            // The box is a rectangle and can hold pixels that did not change. Their old source
            // stays in written_ for later comparisons.
            if (!first && !changed[i]) {
                index[d] = kTransparent;
                continue;
            }
            for (int c = 0; c < 3; ++c) written_[i * 3 + std::size_t(c)] = rgb[i * 3 + std::size_t(c)];
        }
    GraphicsControlBlock gcb{};
    // The old picture must stay in place under the new box, or the transparent pixels would have
    // nothing to show.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = delay;
    gcb.TransparentColor = first ? NO_TRANSPARENT_COLOR : kTransparent;
    GifByteType ext[4];
    const std::size_t len = EGifGCBToExtension(&gcb, ext);
    ColorMapObject* map = GifMakeMapObject(256, palette);
    bool ok = map && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) != GIF_ERROR &&
              EGifPutImageDesc(gif, x0, y0, bw, bh, false, map) != GIF_ERROR;
    for (int y = 0; ok && y < bh; ++y)
        ok = EGifPutLine(gif, index.data() + std::size_t(y) * std::size_t(bw), bw) != GIF_ERROR;
    // The image descriptor made its own copy of the map, so this one is freed on success and
    // failure alike.
    if (map) GifFreeMapObject(map);
    if (!ok) {
        error = "cannot write the picture: " + gifError(gif->Error);
        return false;
    }
    ++frames_;
    return true;
}

// A writer that was never opened, or is already closed, counts as a success. The handle is dropped
// even when finishing fails, so a second call does not touch it again.
bool GifWriter::close(std::string& error) {
    if (!file_ || !file_->gif) return true;
    int code = 0;
    const bool ok = EGifCloseFile(file_->gif, &code) != GIF_ERROR;
    file_->gif = nullptr;
    file_.reset();
    if (!ok) error = "cannot finish the picture: " + gifError(code);
    return ok;
}

std::vector<std::uint8_t> shrinkToRgb(const std::vector<std::uint8_t>& rgba, int sw, int sh, int dw, int dh) {
    std::vector<std::uint8_t> out(std::size_t(dw) * std::size_t(dh) * 3);
    for (int y = 0; y < dh; ++y) {
        // Shared integer edges leave no gap or overlap when shrinking: 10 source rows over 4 give
        // 0-1, 2-4, 5-6 and 7-9. The max keeps one row when the target is larger: 2 rows over 3
        // would start with an empty range, and n below would be zero.
        const int sy0 = y * sh / dh, sy1 = std::max(sy0 + 1, (y + 1) * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx0 = x * sw / dw, sx1 = std::max(sx0 + 1, (x + 1) * sw / dw);
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int yy = sy0; yy < sy1; ++yy)
                for (int xx = sx0; xx < sx1; ++xx) {
                    const std::size_t s = (std::size_t(yy) * std::size_t(sw) + std::size_t(xx)) * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += rgba[s + std::size_t(c)];
                    ++n;
                }
            const std::size_t d = (std::size_t(y) * std::size_t(dw) + std::size_t(x)) * 3;
            // Adding n / 2 rounds to the nearest: a sum of 7 over 4 pixels gives 2, where plain
            // division gives 1.
            for (int c = 0; c < 3; ++c) out[d + std::size_t(c)] = std::uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

int exportReplay(const ExportOptions& options) {
    std::string text, error;
    engine::PointerTrack track;
    if (!engine::ContentLibrary::readFile(options.trackFile, text)) {
        std::cerr << "strokefall: cannot read track " << options.trackFile << "\n";
        return 2;
    }
    if (!engine::PointerTrack::parse(text, track, error)) {
        std::cerr << "strokefall: " << options.trackFile << ": " << error << "\n";
        return 2;
    }
    engine::ComponentRegistry registry;
    game::registerAllComponents(registry);
    engine::ContentLibrary content(options.contentDir, registry);
    std::map<std::string, std::string> settings;
    engine::readSettingsFile(options.contentDir + "/settings.json", settings, error);
    engine::World world;
    engine::MemoryStore store;  // a picture of a play leaves the player's progress alone
    tools::setUpPlayWorld(world, options.contentDir, settings, store, content);

    // Drawn at the track's own screen, so the play is the one recorded, then shrunk.
    engine::SdlBackend window;
    engine::SdlWindowOptions wo;
    wo.title = "Strokefall replay";
    wo.width = track.screenWidth;
    wo.height = track.screenHeight;
    wo.hidden = true;
    wo.resizable = false;
    if (!window.open(wo, error)) {
        std::cerr << "strokefall: " << error << " (drawing a replay needs a display; try xvfb-run)\n";
        return 1;
    }
    window.setPaced(false);
    window.setCaptureFrames(true);

    const int width = std::max(16, options.width);
    const int height = std::max(16, int(double(width) * track.screenHeight / track.screenWidth + 0.5));
    GifWriter gif;
    if (!gif.open(options.outFile, width, height, error)) {
        std::cerr << "strokefall: " << error << "\n";
        return 1;
    }
    // Every second frame of the stage's 60 a second: 30 pictures a second, 3 and 4 hundredths
    // of a second in turn. Once decided, the play goes on long enough to show the verdict's card.
    bool failed = false;
    long decidedAt = -1;
    const long settle = 150;
    // Returning false ends the play. The picture is taken before the tests for stopping, so the
    // last frame can still be in it: a limit of 10 stops at frame 9, with frames 0, 2, 4, 6 and 8
    // written.
    auto watch = [&](engine::World& w, long frame) {
        if (failed) return false;
        if (decidedAt < 0 && tools::stageVerdict(w) != tools::Verdict::Undecided) decidedAt = frame;
        if (frame % 2 == 0) {
            std::vector<std::uint8_t> rgba;
            int fw = 0, fh = 0;
            if (window.lastFrame(rgba, fw, fh) && fw > 0 && fh > 0) {
                // Six frames last a tenth of a second, and three pictures make up exactly that:
                // frames 0, 2 and 4 are shown for 3, 3 and 4 hundredths.
                if (!gif.add(shrinkToRgb(rgba, fw, fh, width, height), (frame / 2) % 3 == 2 ? 4 : 3, error)) failed = true;
            }
        }
        if (options.frames >= 0 && frame + 1 >= options.frames) return false;
        // Decided at frame 100, the play ends at frame 250, two and a half seconds later.
        return decidedAt < 0 || frame < decidedAt + settle;
    };
    const tools::TrackOutcome out = tools::playTrack(world, store, track, &window, watch);
    if (!out.error.empty() || failed) {
        std::cerr << "strokefall: " << (failed ? error : out.error) << "\n";
        return 1;
    }
    const int frames = gif.frames();
    // Closed here and not left to the destructor, so that a failure to finish the file reaches the
    // exit status.
    if (!gif.close(error)) {
        std::cerr << "strokefall: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << options.outFile << ": " << frames << " frames, " << width << "x" << height << ", verdict "
              << tools::verdictText(out.verdict) << std::endl;
    return 0;
}

}  // namespace editor
