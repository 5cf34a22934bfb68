#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

/// A region of the atlas in texture coordinates (0..1) and its size in texels.
struct AtlasRegion {
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
    int width = 0;
    int height = 0;
};

/// One single-channel texture holding signed-distance glyphs and icons, packed in shelves. The
/// renderer uploads it again whenever `revision` changes.
class SpriteAtlas {
public:
    /// An empty atlas of WIDTH x HEIGHT texels.
    explicit SpriteAtlas(int width = 1024, int height = 1024);

    /// Copies a W x H single-channel image in; false (and nothing copied) when the atlas is full.
    bool add(int w, int h, const std::uint8_t* pixels, AtlasRegion& out);
    /// Size, texels (rows top-down) and a number that changes with every addition.
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const;
    unsigned revision() const { return revision_; }
    /// The rows changed since the last call (Y0 <= y < Y1); false when none. The renderer
    /// uploads just those.
    bool takeDirtyRows(int& y0, int& y1);

private:
    int width_, height_;
    // Made at the first addition or read: a world that never draws text or icons (headless)
    // never pays for a megabyte of cleared texels.
    mutable std::vector<std::uint8_t> pixels_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    unsigned revision_ = 1;
    int dirtyY0_ = 0, dirtyY1_ = 0;
};

}  // namespace engine
