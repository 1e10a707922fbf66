// The resources the player carries, and the inventory key each balance is kept under.
#pragma once

#include <cstdint>
#include <string_view>

namespace tavrin {

enum class CarryableType : int32_t {
    Cash = 0,    // coins; the main currency
    Skulls = 1,  // shown with the key icon on the currency panel
    Chest = 2,   // counted per tier in the chest inventory, no balance here
    Gems = 3,    // premium currency
};

// "cash", "skulls", "gems"; empty for Chest, which has no balance.
constexpr std::string_view InventoryKey(CarryableType type) {
    switch (type) {
        case CarryableType::Cash:
            return "cash";
        case CarryableType::Skulls:
            return "skulls";
        case CarryableType::Gems:
            return "gems";
        case CarryableType::Chest:
            break;
    }
    return {};
}

// "Cash", "Skulls", "Chest", "Gems" (log lines).
constexpr std::string_view CarryableTypeName(CarryableType type) {
    switch (type) {
        case CarryableType::Cash:
            return "Cash";
        case CarryableType::Skulls:
            return "Skulls";
        case CarryableType::Chest:
            return "Chest";
        case CarryableType::Gems:
            return "Gems";
    }
    return "Unknown";
}

}  // namespace tavrin
