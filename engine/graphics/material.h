// The look of one renderer: colour, grey-out, outline and the shader look it is drawn with.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/fields.h"
#include "engine/graphics/texture.h"
#include "engine/math/vector.h"

namespace engine {

enum class ShaderLook : int32_t {
    Standard,   // lambert lighting with shadows
    Toon,       // banded light ramp
    Grayscale,  // toon lighting drawn in grey
    Unlit,      // the colour as is
};

// "Standard", "Toon" (also any "Toon/..." name), "Custom/Grayscale", "Unlit"; anything else is Standard.
ShaderLook ParseShaderLook(std::string_view name);
std::string_view ShaderLookName(ShaderLook look);

struct Material {
    Color color = Color::White();
    Color tint = Color::White();  // multiplied with color (flashes, team colours)
    float grayAmount = 0;         // 0: full colour .. 1: grey; the Grayscale look is always grey
    float outlineWidth = 0;       // metres the inverted hull reaches out; 0: no outline
    Color outlineColor = Color::Black();
    std::string shader = "Toon";
    bool transparent = false;  // drawn after the opaque pass, back to front, blended by alpha
    // The main texture by name (see TextureLibrary::Find), multiplied with the colour; "" for none.
    std::string mainTexture;
    Vector2 mainTextureScale{1, 1};  // repeats across the mesh's texture coordinates
    // A texture given by code; used while its name is the mainTexture name.
    TexturePtr mainTextureData;

    void Fields(FieldVisitor& v) {
        v("color", color);
        v("tint", tint);
        v("grayAmount", grayAmount);
        v("outlineWidth", outlineWidth);
        v("outlineColor", outlineColor);
        v("shader", shader);
        v("transparent", transparent);
        v("mainTexture", mainTexture);
        v("mainTextureScale", mainTextureScale);
    }

    ShaderLook look() const { return ParseShaderLook(shader); }
    Color FinalColor() const {
        return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
    }
    // The grey factor the shader applies: the Grayscale look forces full grey.
    float EffectiveGray() const;

    // Puts a texture from code (its name becomes mainTexture); null removes the main texture.
    void SetMainTexture(TexturePtr texture);
    // Puts the library's texture of that name; false (and nothing changed) when there is none.
    bool SetMainTexture(std::string_view name);
    void RemoveMainTexture();
    // The texture drawn: the one from code while its name matches, else the library's of that name;
    // null without one.
    TexturePtr MainTexture() const;
};

}  // namespace engine
