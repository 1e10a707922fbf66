// The world's scenes: one `Area` value per playable scene, stored in the profile and in preference keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrin {

// The numeric values are saved (Player::lastVisitedArea) and the names form stored-preference keys
// (for example "stat_Area2_timeSpent"), so neither may change.
enum class Area : std::int32_t {
    Area1 = 0,
    Area2 = 1,
    Area3 = 2,
    OpenSeaWater = 3,
    Port = 4,
    Area4 = 5,
    Area5 = 6,
    Area6 = 7,
    Area7 = 8,
    Area8 = 9,
    Dungeon1 = 10,
    Dungeon2 = 11,
    Area9 = 12,
    Area10 = 13,
    Area11 = 14,
};

inline constexpr std::int32_t kAreaCount = 15;

// The value's name, e.g. "Area3" or "OpenSeaWater"; values outside the enumeration give "".
constexpr std::string_view AreaName(Area area) {
    switch (area) {
        case Area::Area1:
            return "Area1";
        case Area::Area2:
            return "Area2";
        case Area::Area3:
            return "Area3";
        case Area::OpenSeaWater:
            return "OpenSeaWater";
        case Area::Port:
            return "Port";
        case Area::Area4:
            return "Area4";
        case Area::Area5:
            return "Area5";
        case Area::Area6:
            return "Area6";
        case Area::Area7:
            return "Area7";
        case Area::Area8:
            return "Area8";
        case Area::Dungeon1:
            return "Dungeon1";
        case Area::Dungeon2:
            return "Dungeon2";
        case Area::Area9:
            return "Area9";
        case Area::Area10:
            return "Area10";
        case Area::Area11:
            return "Area11";
    }
    return "";
}

// The value whose name is `name` (ordinal comparison); nothing for an unknown name.
constexpr std::optional<Area> AreaFromName(std::string_view name) {
    for (std::int32_t i = 0; i < kAreaCount; ++i) {
        const auto area = static_cast<Area>(i);
        if (AreaName(area) == name) return area;
    }
    return std::nullopt;
}

// True for the values 0..14 of the enumeration (a saved integer may hold anything).
constexpr bool IsValidArea(std::int32_t value) {
    return value >= 0 && value < kAreaCount;
}

// Islands, the port and the dungeons are walked on foot; only the open sea is sailed.
constexpr bool IsOpenSea(Area area) {
    return area == Area::OpenSeaWater;
}

}  // namespace tavrin
