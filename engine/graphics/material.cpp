// Shader look names and the main texture.
#include "engine/graphics/material.h"

#include <algorithm>

namespace engine {

// Maps shader names to looks and back, and resolves the main texture from a name and an optional
// texture held by pointer. The name decides: the held texture counts only while its own name
// equals mainTexture, otherwise the library is asked. Several names share a look, so a round trip
// can change the text, as "Grayscale" comes back as "Custom/Grayscale".
ShaderLook ParseShaderLook(std::string_view name) {
    if (name == "Custom/Grayscale" || name == "Grayscale") return ShaderLook::Grayscale;
    if (name == "Unlit") return ShaderLook::Unlit;
    if (name == "Toon" || name.starts_with("Toon/")) return ShaderLook::Toon;
    return ShaderLook::Standard;
}

std::string_view ShaderLookName(ShaderLook look) {
    switch (look) {
        case ShaderLook::Standard:
            return "Standard";
        case ShaderLook::Toon:
            return "Toon";
        case ShaderLook::Grayscale:
            return "Custom/Grayscale";
        case ShaderLook::Unlit:
            return "Unlit";
    }
    return "Standard";
}

float Material::EffectiveGray() const {
    return look() == ShaderLook::Grayscale ? 1.0f : std::clamp(grayAmount, 0.0f, 1.0f);
}

void Material::SetMainTexture(TexturePtr texture) {
    // The name is read before the move empties the pointer. A texture needs a non-empty name to be
    // drawn, since MainTexture returns null for an empty mainTexture.
    mainTexture = texture ? texture->name : std::string();
    mainTextureData = std::move(texture);
}

bool Material::SetMainTexture(std::string_view name) {
    TexturePtr found = TextureLibrary::Global().Find(name);
    if (!found) return false;
    mainTexture = std::string(name);
    mainTextureData = std::move(found);
    return true;
}

void Material::RemoveMainTexture() {
    mainTexture.clear();
    mainTextureData.reset();
}

TexturePtr Material::MainTexture() const {
    if (mainTexture.empty()) return nullptr;
    if (mainTextureData && mainTextureData->name == mainTexture) return mainTextureData;
    return TextureLibrary::Global().Find(mainTexture);
}

}  // namespace engine
