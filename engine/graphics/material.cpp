// Shader look names.
#include "engine/graphics/material.h"

#include <algorithm>

namespace engine {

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

}  // namespace engine
