#pragma once
// `strokefall --export-replay TRACK --out FILE.gif`: a recorded play, drawn as the game draws it
// in a window nobody sees and written as an animated picture at a phone's size, to show a stage
// and its solution to people who do not have the game.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace editor {

/// Writes RGB frames to an animated GIF: each frame gets the palette that suits it best, and
/// keeps only what changed since the frame before (the rest shows through), so a still stage
/// costs almost nothing per frame.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    /// Opens PATH for a picture of WIDTH x HEIGHT that plays for ever; false with the reason.
    bool open(const std::string& path, int width, int height, std::string& error);
    /// Adds a frame of RGB rows from the top, shown for DELAY hundredths of a second.
    bool add(const std::vector<std::uint8_t>& rgb, int delay, std::string& error);
    /// Finishes the file; false with the reason.
    bool close(std::string& error);
    int frames() const { return frames_; }

private:
    struct File;
    std::unique_ptr<File> file_;
    int width_ = 0, height_ = 0, frames_ = 0;
    // What each pixel was last written from (RGB): a pixel that has not moved away from it
    // stays as it is shown.
    std::vector<std::uint8_t> written_;
};

/// Scales RGBA rows from the top (SW x SH) down to RGB rows of DW x DH, each target pixel the
/// mean of the source pixels it covers.
std::vector<std::uint8_t> shrinkToRgb(const std::vector<std::uint8_t>& rgba, int sw, int sh, int dw, int dh);

struct ExportOptions {
    std::string trackFile;
    std::string outFile;
    std::string contentDir;
    /// The picture's width in pixels (its height follows the track's screen).
    int width = 360;
    /// Stop after this many frames of the stage (-1: when the play is over).
    int frames = -1;
};

/// Plays the track in a hidden window and writes the picture. Returns the exit status (0, 1
/// when the play or the file failed, 2 for a bad track) and says what happened on the terminal.
int exportReplay(const ExportOptions& options);

}  // namespace editor
