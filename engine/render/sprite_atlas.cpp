/*
 * Packs sprites left to right in rows called shelves, opening a new shelf when one is full. Each
 * addition widens the range of changed rows, which takeDirtyRows() hands to the uploader and then
 * empties.
 */
#include "engine/render/sprite_atlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

SpriteAtlas::SpriteAtlas(int width, int height) : width_(width), height_(height) {}

const std::vector<std::uint8_t>& SpriteAtlas::pixels() const {
    if (pixels_.empty()) pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
    return pixels_;
}

bool SpriteAtlas::add(int w, int h, const std::uint8_t* pixels, AtlasRegion& out) {
    // One texel of empty border around each sprite keeps bilinear sampling from bleeding.
    if (w <= 0 || h <= 0 || w + 2 > width_ || h + 2 > height_) return false;
    // In a 1024 wide atlas, a 40 wide sprite at x 1000 would need 1041 texels, so it opens a new
    // shelf.
    if (shelfX_ + w + 1 > width_) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > height_) return false;
    this->pixels();  // the texels exist from here on
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels_[static_cast<std::size_t>(shelfY_ + y) * width_ + shelfX_], pixels + y * w,
                    static_cast<std::size_t>(w));
    out.uvMin = {float(shelfX_) / float(width_), float(shelfY_) / float(height_)};
    out.uvMax = {float(shelfX_ + w) / float(width_), float(shelfY_ + h) / float(height_)};
    out.width = w;
    out.height = h;
    // Joins both ranges: rows 1 to 31 plus a sprite on rows 32 to 52 give 1 to 52.
    dirtyY0_ = dirtyY1_ > dirtyY0_ ? std::min(dirtyY0_, shelfY_) : shelfY_;
    dirtyY1_ = std::max(dirtyY1_, shelfY_ + h);
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    ++revision_;
    return true;
}

bool SpriteAtlas::takeDirtyRows(int& y0, int& y1) {
    if (dirtyY1_ <= dirtyY0_) return false;
    y0 = dirtyY0_;
    y1 = dirtyY1_;
    dirtyY0_ = dirtyY1_ = 0;
    return true;
}

}  // namespace engine
