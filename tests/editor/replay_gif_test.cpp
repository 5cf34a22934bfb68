// A recorded play drawn into an animated GIF at a phone's size: the file decodes, each frame
// keeps only what changed, and the picture shows the stage.
#include <gtest/gtest.h>

#include <gif_lib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/run_program.h"
#include "tools/editor/replay_gif.h"

namespace {

namespace fs = std::filesystem;

// Writes six frames, one plain and five with a moving square, then reads the file back with
// giflib. Image 0 is the plain picture, and image f shows the square drawn in loop step f - 1.
TEST(ReplayGif, FramesThatChangeLittleCostLittleAndDecodeToWhatWasGiven) {
    const fs::path path = fs::temp_directory_path() / ("strokefall-gif-" + std::to_string(::getpid()) + ".gif");
    editor::GifWriter gif;
    std::string error;
    const int w = 40, h = 30;
    ASSERT_TRUE(gif.open(path.string(), w, h, error)) << error;
    // Three bytes a pixel, row after row: 40 * 30 * 3 = 3600 values of an even grey.
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3, 200);
    ASSERT_TRUE(gif.add(rgb, 3, error)) << error;
    // A small square moves; the rest stays.
    for (int f = 0; f < 5; ++f) {
        // The whole picture goes back to grey first, which wipes the square's old place. Without
        // it the squares would leave a trail, and the changed area would no longer include the
        // place just left.
        std::fill(rgb.begin(), rgb.end(), 200);
        for (int y = 10; y < 14; ++y)
            for (int x = 5 + f * 3; x < 9 + f * 3; ++x) {
                const std::size_t i = (std::size_t(y) * w + std::size_t(x)) * 3;
                rgb[i] = 250;
                rgb[i + 1] = 30;
                rgb[i + 2] = 30;
            }
        ASSERT_TRUE(gif.add(rgb, 4, error)) << error;
    }
    ASSERT_TRUE(gif.close(error)) << error;

    int code = 0;
    GifFileType* in = DGifOpenFileName(path.string().c_str(), &code);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(DGifSlurp(in), GIF_ERROR);
    EXPECT_EQ(in->SWidth, w);
    EXPECT_EQ(in->SHeight, h);
    ASSERT_EQ(in->ImageCount, 6);
    EXPECT_EQ(in->SavedImages[0].ImageDesc.Width, w) << "the first frame is whole";
    for (int f = 1; f < 6; ++f) {
        const GifImageDesc& d = in->SavedImages[f].ImageDesc;
        // Each step shifts the 4-wide square by 3, so old and new places together span 7 columns:
        // from 5..8 to 8..11 is 5..11. Image 1 has no old square and needs only 4.
        EXPECT_LE(d.Width, 7) << "frame " << f << " holds only the square's old and new places";
        EXPECT_EQ(d.Height, 4);
        EXPECT_EQ(d.Top, 10);
    }
    // The last frame over the ones before shows the square in its last place, in red.
    GraphicsControlBlock gcb;
    DGifSavedExtensionToGCB(in, 5, &gcb);
    EXPECT_EQ(gcb.DelayTime, 4);
    const SavedImage& last = in->SavedImages[5];
    // In the last step the square covers x 17..20 and before it 14..17, so x = 19 is newly red and
    // must be stored. Subtracting Left and Top turns picture coordinates into the image's own.
    const int px = 19 - last.ImageDesc.Left, py = 11 - last.ImageDesc.Top;  // newly covered
    const int idx = last.RasterBits[py * last.ImageDesc.Width + px];
    // A transparent index would mean the pixel is left as the earlier frames drew it.
    ASSERT_NE(idx, gcb.TransparentColor);
    const GifColorType c = last.ImageDesc.ColorMap->Colors[idx];
    EXPECT_GT(c.Red, 230);
    EXPECT_LT(c.Green, 60);
    DGifCloseFile(in, &code);
    fs::remove(path);
}

TEST(ReplayGif, ATracksPlayIsWrittenAtPhoneSize) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "drawing a play needs a display (the suite runs under xvfb-run)";
    const fs::path out = fs::temp_directory_path() / ("strokefall-export-" + std::to_string(::getpid()) + ".gif");
    auto r = testing_support::runGame("--export-replay '" STROKEFALL_TEST_DIR "/stages/stage3-win.json' --out '" +
                                          out.string() + "' --frames 40",
                                      false);
    ASSERT_EQ(r.status, 0) << r.out;
    // 40 frames are asked for and 20 pictures come out, one for every two.
    EXPECT_NE(r.out.find("20 frames, 360x640"), std::string::npos) << r.out;
    int code = 0;
    GifFileType* in = DGifOpenFileName(out.string().c_str(), &code);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(DGifSlurp(in), GIF_ERROR);
    EXPECT_EQ(in->ImageCount, 20);
    DGifCloseFile(in, &code);
    fs::remove(out);
    // Without --out there is nowhere to write.
    r = testing_support::runGame("--export-replay '" STROKEFALL_TEST_DIR "/stages/stage3-win.json'");
    // A missing option ends with status 2 and a message naming it.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("--export-replay needs --out"), std::string::npos) << r.out;
}

}  // namespace
