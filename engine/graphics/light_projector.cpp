// Light direction and the procedural ring of ground decals.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/graphics/light.h"
#include "engine/graphics/projector.h"

namespace engine {

// Supplies a light's travel direction and the numbers behind ground rings. InnerFraction turns a
// band width into a share of the radius, and MakeRingTexture paints a square map, one byte per
// pixel, from such a share. Both measure from the centre, with 1 at the outer rim.
Vector3 Light::direction() const {
    return transform().forward().Normalized();
}

float Projector::InnerFraction() const {
    if (radius <= 0) return 0;
    // Radius 2 and width 0.5 give 0.75; a width at or above the radius gives 0, so the band
    // reaches the centre.
    return std::clamp(1.0f - width / radius, 0.0f, 1.0f);
}

std::vector<uint8_t> MakeRingTexture(int size, float innerFraction, float fillAlpha) {
    size = std::max(size, 2);
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const float half = static_cast<float>(size) * 0.5f;
    const float texel = 1.0f / half;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Coverage of the ring band and of the disc, each with a one-texel ramp at its edges.
            const float outer = std::clamp((1.0f - r) / texel + 0.5f, 0.0f, 1.0f);
            const float inner = std::clamp((r - innerFraction) / texel + 0.5f, 0.0f, 1.0f);
            // Within the hole inner is 0 and alpha falls to fillAlpha; in the band inner is 1.
            // Multiplying by outer takes both to 0 beyond the rim, which leaves the corners empty.
            const float alpha = outer * (inner + (1.0f - inner) * std::clamp(fillAlpha, 0.0f, 1.0f));
            pixels[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    return pixels;
}

}  // namespace engine
