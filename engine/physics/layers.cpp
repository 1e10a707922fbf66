// Layer names: the built-in ones and those the project sets.
#include "engine/physics/layers.h"

#include <array>

namespace engine {

namespace {

// Keeps one process-wide table of 32 layer names and translates between names, indices and masks.
// The table is filled with the built-in names on first use, and lookups and renames share it, so a
// new name shows up in the next lookup.
bool IsBuiltIn(int layer) {
    return layer == Layers::kDefault || layer == Layers::kTransparentFX || layer == Layers::kIgnoreRaycast ||
           layer == Layers::kWater || layer == Layers::kUI;
}

std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[Layers::kDefault] = "Default";
        n[Layers::kTransparentFX] = "TransparentFX";
        n[Layers::kIgnoreRaycast] = "Ignore Raycast";
        n[Layers::kWater] = "Water";
        n[Layers::kUI] = "UI";
        return n;
    }();
    return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match layer 3,
    // the first unnamed one.
    if (name.empty()) return -1;
    const auto& names = Names();
    // Names may repeat; the lowest index wins.
    for (int i = 0; i < kCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Names()[static_cast<size_t>(layer)];
}

bool Layers::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount || IsBuiltIn(layer)) return false;
    Names()[static_cast<size_t>(layer)] = std::move(name);
    return true;
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask = 0;
    // An unknown name gives -1, which MaskOf turns into 0. "Water" and "UI" give 16 | 32 = 48.
    for (std::string_view n : names) mask |= MaskOf(NameToLayer(n));
    return mask;
}

}  // namespace engine
