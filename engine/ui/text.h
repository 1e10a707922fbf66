// A label: UTF-8 text with rich-text colour tags, drawn from the font atlas inside its rect.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

class FontAtlas;

class Text : public Graphic {
    ENGINE_COMPONENT(Text)
  public:
    std::string text;
    float fontSize = 32.0f;  // canvas units from descender to ascender
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1.0f;
    // Shrinks (or grows) the size, between minSize and maxSize, to the largest whole size that fits the rect.
    bool bestFit = false;
    float minSize = 10.0f;
    float maxSize = 64.0f;

    void VisitFields(FieldVisitor& v) override;
    void Populate(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, float alpha) override;

    // The layout inside `rect` with this label's settings (best fit applied); `usedSize` gets the size.
    const TextLayout& Layout(const FontAtlas& font, const Rect& rect, float* usedSize = nullptr) const;
    // The size of the text on one line per line break (no wrapping), in canvas units; uses the UI
    // system's font (zero without one).
    Vector2 PreferredSize() const;
    // Glyph quads written by the last draw.
    size_t lastGlyphCount() const { return lastGlyphCount_; }

  private:
    // The last layout and what it was made from: labels rarely change between frames.
    struct Cache {
        bool valid = false;
        const FontAtlas* font = nullptr;
        uint64_t fontGeneration = 0;  // a newly loaded font changes the metrics
        std::string text;
        Color color;
        Rect rect;
        float fontSize = 0, lineSpacing = 0, minSize = 0, maxSize = 0;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool richText = false, wrap = false, bestFit = false;
        float usedSize = 0;
        TextLayout layout;
    };
    bool CacheMatches(const FontAtlas& font, const Rect& rect) const;
    TextLayout Compute(const FontAtlas& font, const Rect& rect, float& usedSize) const;

    mutable Cache cache_;
    size_t lastGlyphCount_ = 0;
};

}  // namespace engine::ui
