// What the user interface hands to the renderer each frame: batched, textured, coloured quads in window
// pixels. Built headless (testable without a GL context); the window build uploads and draws it.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::ui {

// One corner of a quad. x, y in window pixels with the origin at the top left, y down.
struct UiVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

enum class UiTexture : uint32_t {
    White = 0,      // plain colour (u, v ignored)
    FontAtlas = 1,  // alpha-only glyph atlas of the font in use
};

// A run of indices drawn with one texture and one scissor rectangle (window pixels; w <= 0: none).
struct UiDrawCommand {
    UiTexture texture = UiTexture::White;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    int32_t clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;  // six per quad
    std::vector<UiDrawCommand> commands;
    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
};

// An 8-bit alpha glyph atlas; `version` changes whenever pixels change so the renderer re-uploads.
struct UiAtlasImage {
    int32_t width = 0, height = 0;
    const uint8_t* pixels = nullptr;  // width * height bytes, row 0 at the top
    uint64_t version = 0;
};

}  // namespace engine::ui
