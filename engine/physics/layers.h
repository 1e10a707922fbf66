// The 32 named layers a game object can be on, and bit masks over them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Bit n set: layer n included.
using LayerMask = uint32_t;

// Layer names are project settings shared by every engine of the process. Layers 0, 1, 2, 4 and 5 carry
// the built-in names; the others start unnamed and are named at start-up.
class Layers {
  public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kTransparentFX = 1;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kWater = 4;
    static constexpr int kUI = 5;
    static constexpr LayerMask kAll = 0xFFFFFFFFu;
    // What queries see unless told otherwise: every layer but "Ignore Raycast".
    static constexpr LayerMask kDefaultRaycastLayers = ~(1u << kIgnoreRaycast);

    static constexpr LayerMask MaskOf(int layer) {
        return layer >= 0 && layer < kCount ? (1u << static_cast<unsigned>(layer)) : 0u;
    }
    // The layer with this name, or -1.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    // Names a layer; false for the built-in layers and out-of-range indices.
    static bool SetLayerName(int layer, std::string name);
    // The mask of the named layers; unknown names add nothing.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace engine
