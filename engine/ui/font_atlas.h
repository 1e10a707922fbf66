// A TrueType font and the 8-bit alpha atlas its glyphs are rasterised into on demand, plus the built-in
// shapes (a solid block and a circle) that images draw from the same texture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/draw_list.h"

namespace engine::ui {

// A region of the atlas in texture coordinates (v = 0 at the top row).
struct AtlasRegion {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// One rasterised glyph. Box offsets are in pixels of its raster size, from the pen on the baseline,
// y down (as the rasteriser reports them); `empty` glyphs (spaces) have no pixels.
struct AtlasGlyph {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float rasterSize = 0;
    AtlasRegion region;
    bool empty = true;
};

class FontAtlas {
  public:
    // A square atlas of `size` pixels; the shapes are drawn into it at once.
    explicit FontAtlas(int32_t size = 2048);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // The CJK-capable fonts tried by LoadDefaultFont, in order.
    static std::vector<std::filesystem::path> DefaultFontPaths();
    // Reads a .ttf, or face `faceIndex` of a .ttc. False (the atlas keeps its font, if any) when the
    // file cannot be read or is no font.
    bool LoadFont(const std::filesystem::path& path, int faceIndex = 0);
    // The first default font that loads; false (logged) when none does.
    bool LoadDefaultFont();
    bool hasFont() const { return font_ != nullptr; }
    const std::filesystem::path& fontPath() const { return fontPath_; }

    // Metrics for a font size (the size is the height from descender to ascender), in the same units.
    float Ascent(float fontSize) const;
    float Descent(float fontSize) const;  // negative: below the baseline
    float LineHeight(float fontSize) const;
    float Advance(uint32_t codepoint, float fontSize) const;
    bool HasGlyph(uint32_t codepoint) const;

    // The glyph rasterised at a size from a small set of raster sizes (at least `pixelSize` where
    // possible), rasterising it now when it is new. A full atlas is cleared first (see generation).
    const AtlasGlyph& Glyph(uint32_t codepoint, float pixelSize);
    // The raster size Glyph uses for a requested pixel size.
    static float RasterSizeFor(float pixelSize);

    // Built-in shapes: a solid block (draw with the centre of the region) and an anti-aliased disc.
    AtlasRegion solidRegion() const { return solid_; }
    AtlasRegion circleRegion() const { return circle_; }

    // The pixels for the renderer; `version` changes whenever pixels change.
    UiAtlasImage image() const;
    uint64_t version() const { return version_; }
    // Changes when the atlas was cleared to make room: regions handed out before are stale.
    uint64_t generation() const { return generation_; }
    size_t glyphCount() const { return glyphs_.size(); }
    int32_t size() const { return size_; }

  private:
    struct FontData;
    bool Allocate(int32_t w, int32_t h, int32_t& x, int32_t& y);
    void ClearGlyphs();
    AtlasRegion RegionOf(int32_t x, int32_t y, int32_t w, int32_t h) const;

    int32_t size_;
    std::vector<uint8_t> pixels_;
    std::unique_ptr<FontData> font_;
    std::filesystem::path fontPath_;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
    mutable std::unordered_map<uint32_t, int> glyphIndex_;
    // Shelf packing: rows of glyphs from the top, below the shapes.
    int32_t shelfTop_ = 0, shelfX_ = 0, shelfHeight_ = 0, glyphAreaTop_ = 0;
    AtlasRegion solid_, circle_;
    uint64_t version_ = 1;
    uint64_t generation_ = 1;
};

}  // namespace engine::ui
