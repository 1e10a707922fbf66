// Glyph rasterisation with stb_truetype and atlas packing.
#include "engine/ui/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include <spdlog/spdlog.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::ui {

namespace {
// Keeps one square, single-channel image holding a disc, a solid block and glyph bitmaps drawn on
// demand. The constructor places the two fixed shapes in a top strip, and glyphs fill the area
// below in rows called shelves. Glyph picks a raster size, looks in the cache, then allocates room
// and draws. When the area is full, it is wiped and filled again, which makes earlier glyph
// regions stale. Metrics come from the font's own units, so they don't depend on raster sizes.
constexpr int32_t kPadding = 1;
constexpr int32_t kCircleSize = 128;
constexpr int32_t kSolidSize = 4;
// Must stay ascending for RasterSizeFor, and whole numbers below 256 because Glyph packs the size
// into eight bits of its key.
constexpr float kRasterSizes[] = {12, 16, 20, 24, 32, 40, 48, 64, 80, 96, 128};
}  // namespace

// stb_truetype keeps a pointer into the font bytes instead of copying them, so bytes must live as
// long as info and stay unchanged.
struct FontAtlas::FontData {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float unitScale = 0;  // stb scale for a font size of 1
    int ascent = 0, descent = 0, lineGap = 0;
};

// Sizes below 256 are raised to 256, which leaves room for the fixed strip: the solid block starts
// at x = 131 and glyph rows start at y = 131.
FontAtlas::FontAtlas(int32_t size) : size_(std::max(size, 256)) {
    pixels_.assign(static_cast<size_t>(size_) * static_cast<size_t>(size_), 0);
    // The disc: coverage of each pixel by a circle filling the square, 4x4 supersampled.
    const int32_t cx = kPadding, cy = kPadding;
    const float r = kCircleSize * 0.5f;
    for (int32_t y = 0; y < kCircleSize; ++y)
        for (int32_t x = 0; x < kCircleSize; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f - r;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f - r;
                    inside += px * px + py * py <= r * r ? 1 : 0;
                }
            // Maps 0..16 covered samples to 0..255; 8 of 16 gives 127.
            pixels_[static_cast<size_t>(cy + y) * static_cast<size_t>(size_) + static_cast<size_t>(cx + x)] =
                static_cast<uint8_t>(inside * 255 / 16);
        }
    circle_ = RegionOf(cx, cy, kCircleSize, kCircleSize);
    const int32_t sx0 = cx + kCircleSize + kPadding * 2;
    for (int32_t y = 0; y < kSolidSize; ++y)
        std::memset(
            &pixels_[static_cast<size_t>(cy + y) * static_cast<size_t>(size_) + static_cast<size_t>(sx0)],
            255, kSolidSize);
    // Sample the middle of the block only, so filtering never reaches its border.
    solid_ = RegionOf(sx0 + 1, cy + 1, kSolidSize - 2, kSolidSize - 2);
    glyphAreaTop_ = cy + kCircleSize + kPadding * 2;
    shelfTop_ = glyphAreaTop_;
}

FontAtlas::~FontAtlas() = default;

std::vector<std::filesystem::path> FontAtlas::DefaultFontPaths() {
    return {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}

// Everything is built in a local object and swapped in at the end, so a failed load leaves the
// current font and its glyphs untouched.
bool FontAtlas::LoadFont(const std::filesystem::path& path, int faceIndex) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff length = in.tellg();
    if (length <= 0) return false;
    auto data = std::make_unique<FontData>();
    data->bytes.resize(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data->bytes.data()), length)) return false;
    const int offset = stbtt_GetFontOffsetForIndex(data->bytes.data(), faceIndex);
    if (offset < 0 || !stbtt_InitFont(&data->info, data->bytes.data(), offset)) return false;
    stbtt_GetFontVMetrics(&data->info, &data->ascent, &data->descent, &data->lineGap);
    // Makes ascent minus descent equal 1 at font size 1. With ascent 800 and descent -200 the
    // scale is 0.001, so Ascent(100) is 80.
    data->unitScale = stbtt_ScaleForPixelHeight(&data->info, 1.0f);
    font_ = std::move(data);
    fontPath_ = path;
    // Glyph indices belong to one font file, so the old ones would select wrong shapes in the new
    // font.
    glyphIndex_.clear();
    ClearGlyphs();
    return true;
}

bool FontAtlas::LoadDefaultFont() {
    for (const auto& path : DefaultFontPaths())
        if (LoadFont(path)) return true;
    spdlog::error("No user-interface font could be loaded; labels will be empty");
    return false;
}

float FontAtlas::Ascent(float fontSize) const {
    return font_ ? static_cast<float>(font_->ascent) * font_->unitScale * fontSize : fontSize * 0.8f;
}

// Negative for the usual font whose descent lies below the baseline, which is why LineHeight
// subtracts it.
float FontAtlas::Descent(float fontSize) const {
    return font_ ? static_cast<float>(font_->descent) * font_->unitScale * fontSize : -fontSize * 0.2f;
}

float FontAtlas::LineHeight(float fontSize) const {
    if (!font_) return fontSize;
    return static_cast<float>(font_->ascent - font_->descent + font_->lineGap) * font_->unitScale * fontSize;
}

// Caches the lookup even for missing characters, which stb reports as index 0.
bool FontAtlas::HasGlyph(uint32_t codepoint) const {
    if (!font_) return false;
    auto it = glyphIndex_.find(codepoint);
    if (it == glyphIndex_.end())
        it = glyphIndex_.emplace(codepoint, stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codepoint)))
                 .first;
    return it->second != 0;
}

// A missing character gets the advance of glyph 0, the font's placeholder shape, matching what
// Glyph draws for it.
float FontAtlas::Advance(uint32_t codepoint, float fontSize) const {
    if (!font_) return 0;
    auto it = glyphIndex_.find(codepoint);
    if (it == glyphIndex_.end())
        it = glyphIndex_.emplace(codepoint, stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codepoint)))
                 .first;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font_->info, it->second, &advance, &bearing);
    return static_cast<float>(advance) * font_->unitScale * fontSize;
}

// Rounds up so glyphs are normally shrunk rather than enlarged: 33 gives 40. Sizes above 128 share
// the 128 bitmap.
float FontAtlas::RasterSizeFor(float pixelSize) {
    for (float s : kRasterSizes)
        if (s >= pixelSize) return s;
    return kRasterSizes[std::size(kRasterSizes) - 1];
}

AtlasRegion FontAtlas::RegionOf(int32_t x, int32_t y, int32_t w, int32_t h) const {
    const float s = static_cast<float>(size_);
    return {static_cast<float>(x) / s, static_cast<float>(y) / s, static_cast<float>(x + w) / s,
            static_cast<float>(y + h) / s};
}

// Fills the current shelf from left to right and opens a new one below the tallest glyph when the
// width runs out. From an empty shelf, a 30-pixel glyph gets x = 1 and the next gets x = 32,
// leaving a blank column between them against filtering bleed. On failure x and y are not written.
bool FontAtlas::Allocate(int32_t w, int32_t h, int32_t& x, int32_t& y) {
    // A glyph wider than the atlas wouldn't fit on a fresh shelf either, so it is refused before
    // the shelf state changes.
    if (w + kPadding * 2 > size_) return false;
    if (shelfX_ + w + kPadding > size_) {
        shelfTop_ += shelfHeight_ + kPadding;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfTop_ + h + kPadding > size_) return false;
    x = shelfX_ + kPadding;
    y = shelfTop_ + kPadding;
    shelfX_ += w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, h + kPadding);
    return true;
}

// Leaves the rows above glyphAreaTop_ alone, so the circle and solid regions stay valid. version_
// also rises for added glyphs, while generation_ rises just here, marking the point where earlier
// glyph regions stop being usable.
void FontAtlas::ClearGlyphs() {
    std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(glyphAreaTop_) * size_, pixels_.end(),
              uint8_t{0});
    glyphs_.clear();
    shelfTop_ = glyphAreaTop_;
    shelfX_ = shelfHeight_ = 0;
    ++version_;
    ++generation_;
}

const AtlasGlyph& FontAtlas::Glyph(uint32_t codepoint, float pixelSize) {
    const float raster = RasterSizeFor(pixelSize);
    // For codepoint 65 at pixel size 30 the raster is 32, so the key is 65 * 256 + 32 = 16,672.
    const uint64_t key = (static_cast<uint64_t>(codepoint) << 8) | static_cast<uint64_t>(raster);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    AtlasGlyph glyph;
    glyph.rasterSize = raster;
    if (font_) {
        const int index = [&] {
            auto it = glyphIndex_.find(codepoint);
            if (it == glyphIndex_.end())
                it = glyphIndex_
                         .emplace(codepoint, stbtt_FindGlyphIndex(&font_->info, static_cast<int>(codepoint)))
                         .first;
            return it->second;
        }();
        const float scale = font_->unitScale * raster;
        stbtt_GetGlyphBitmapBox(&font_->info, index, scale, scale, &glyph.x0, &glyph.y0, &glyph.x1,
                                &glyph.y1);
        const int32_t w = glyph.x1 - glyph.x0, h = glyph.y1 - glyph.y0;
        if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&font_->info, index)) {
            int32_t x = 0, y = 0;
            if (!Allocate(w, h, x, y)) {
                // Wiping also empties the glyph cache, so references returned by earlier calls
                // become invalid. If the glyph doesn't fit in the empty area either, it is stored
                // without a bitmap, so repeated requests don't wipe the atlas again.
                ClearGlyphs();
                if (!Allocate(w, h, x, y)) return glyphs_.emplace(key, glyph).first->second;
            }
            // Draws straight into the atlas; passing size_ as the stride moves each bitmap row
            // down one atlas row.
            stbtt_MakeGlyphBitmap(
                &font_->info,
                &pixels_[static_cast<size_t>(y) * static_cast<size_t>(size_) + static_cast<size_t>(x)], w, h,
                size_, scale, scale, index);
            glyph.region = RegionOf(x, y, w, h);
            glyph.empty = false;
            ++version_;
        }
    }
    return glyphs_.emplace(key, glyph).first->second;
}

// Hands out a pointer to the live pixels, not a copy, so it must not outlive the atlas.
UiAtlasImage FontAtlas::image() const {
    return {size_, size_, pixels_.data(), version_};
}

}  // namespace engine::ui
