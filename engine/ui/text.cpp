// Label layout and glyph quads.
#include "engine/ui/text.h"

#include <cmath>

#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_mesh.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

// Draws a label in two stages: Layout places the characters in canvas units, and Populate turns
// each visible one into a textured quad. Layout reruns Compute only when an input differs from the
// copy kept in the cache, since parsing and best-fit trials are costly to repeat for each draw.
// PreferredSize measures separately and leaves that cache alone.
void Text::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v("text", text);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("richText", richText);
    v("wrap", wrap);
    v("lineSpacing", lineSpacing);
    v("bestFit", bestFit);
    v("minSize", minSize);
    v("maxSize", maxSize);
}

// Each input that Compute reads must be compared here and stored in Layout; one missing from
// either place would leave a stale layout on screen or defeat the cache.
bool Text::CacheMatches(const FontAtlas& font, const Rect& rect) const {
    const Cache& c = cache_;
    return c.valid && c.font == &font && c.fontGeneration == font.generation() && c.text == text &&
           c.color == color && c.rect == rect && c.fontSize == fontSize && c.lineSpacing == lineSpacing &&
           c.alignment == alignment && c.richText == richText && c.wrap == wrap && c.bestFit == bestFit &&
           c.minSize == minSize && c.maxSize == maxSize;
}

// The returned reference points into the cache, so a later call with other inputs overwrites what
// it refers to.
const TextLayout& Text::Layout(const FontAtlas& font, const Rect& rect, float* usedSize) const {
    if (!CacheMatches(font, rect)) {
        cache_.layout = Compute(font, rect, cache_.usedSize);
        cache_.valid = true;
        cache_.font = &font;
        cache_.fontGeneration = font.generation();
        cache_.text = text;
        cache_.color = color;
        cache_.rect = rect;
        cache_.fontSize = fontSize;
        cache_.lineSpacing = lineSpacing;
        cache_.alignment = alignment;
        cache_.richText = richText;
        cache_.wrap = wrap;
        cache_.bestFit = bestFit;
        cache_.minSize = minSize;
        cache_.maxSize = maxSize;
    }
    if (usedSize) *usedSize = cache_.usedSize;
    return cache_.layout;
}

TextLayout Text::Compute(const FontAtlas& font, const Rect& rect, float& usedSize) const {
    const std::vector<StyledChar> chars = ParseRichText(text, color, richText);
    TextSettings settings{fontSize, alignment, wrap, lineSpacing};
    if (bestFit && maxSize >= minSize) {
        // Changes the shared settings on each trial. The small tolerance keeps rounding errors
        // from rejecting an exact fit. With wrap on, long words get split, so height is what
        // mostly decides.
        auto fits = [&](float size) {
            settings.fontSize = size;
            const TextLayout trial = LayoutText(font, chars, settings, rect);
            return trial.height <= rect.height + 1e-3f && trial.width <= rect.width + 1e-3f;
        };
        int lo = static_cast<int>(std::ceil(minSize)), hi = static_cast<int>(std::floor(maxSize));
        // If no size fits, the smallest one is used and the text overflows.
        int best = lo;
        // Binary search, relying on smaller text fitting wherever larger text does. For 10 to 64
        // the first trial is 37; a fit moves on to 38..64, a miss to 10..36.
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (fits(static_cast<float>(mid))) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // The last trial may have been one that failed, so the best size has to be put back.
        settings.fontSize = static_cast<float>(best);
    }
    usedSize = settings.fontSize;
    return LayoutText(font, chars, settings, rect);
}

Vector2 Text::PreferredSize() const {
    UiSystem* ui = UiSystem::Find(engine());
    if (!ui) return {};
    const std::vector<StyledChar> chars = ParseRichText(text, color, richText);
    const TextLayout layout =
        LayoutText(ui->font(), chars, {fontSize, TextAnchor::UpperLeft, false, lineSpacing}, Rect{});
    return {layout.width, layout.height};
}

void Text::Populate(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, float alpha) {
    // Reset before the early return, so an empty label reports zero glyphs.
    lastGlyphCount_ = 0;
    FontAtlas& font = out.atlas();
    if (text.empty() || !font.hasFont()) return;
    float size = fontSize;
    const TextLayout& layout = Layout(font, rect, &size);
    // Glyphs are requested at their size on screen, while the layout stays in canvas units.
    const float pixelSize = size * space.PixelsPerUnit(rect);
    for (const PlacedGlyph& g : layout.glyphs) {
        if (g.codepoint == ' ' || g.codepoint == '\t') continue;
        const AtlasGlyph glyph =
            font.Glyph(g.codepoint, pixelSize);  // a copy: later glyphs may clear the atlas
        if (glyph.empty) continue;
        // Converts raster pixels to canvas units: size 32 with a glyph rastered at 64 gives 0.5,
        // so 40 pixels become 20 units.
        const float k = size / glyph.rasterSize;
        const Rect local{
            g.pen.x + static_cast<float>(glyph.x0) * k, g.pen.y - static_cast<float>(glyph.y1) * k,
            static_cast<float>(glyph.x1 - glyph.x0) * k, static_cast<float>(glyph.y1 - glyph.y0) * k};
        const Color c{g.color.r * tint().r, g.color.g * tint().g, g.color.b * tint().b,
                      g.color.a * tint().a * alpha};
        out.RectQuad(space, local, glyph.region, c);
        ++lastGlyphCount_;
    }
}

}  // namespace engine::ui
