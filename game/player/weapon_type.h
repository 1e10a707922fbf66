// The kinds of weapon the player's controllers carry, and one weapon's row of the level table.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/progression/player_level.h"

namespace tavrin {

enum class WeaponType : std::int32_t {
    Sword = 0,
    Gun = 1,
    ShipCannon = 2,
};

// "Sword", "Gun", "ShipCannon"; "Unknown" for a value outside the enumeration.
constexpr std::string_view WeaponTypeName(WeaponType type) {
    switch (type) {
        case WeaponType::Sword:
            return "Sword";
        case WeaponType::Gun:
            return "Gun";
        case WeaponType::ShipCannon:
            return "ShipCannon";
    }
    return "Unknown";
}

// One weapon's damage and attack interval at a level, built per use from a level-table row.
struct WeaponLevel {
    float baseDamage = 0.0f;
    float speed = 0.0f;  // the attack interval in seconds

    // The weapon's columns of the row; (0, 0) for a type outside the enumeration.
    static WeaponLevel Of(WeaponType type, const PlayerLevel& row) {
        switch (type) {
            case WeaponType::Sword:
                return {row.swordBaseDamage, row.swordSpeed};
            case WeaponType::Gun:
                return {row.gunBaseDamage, row.gunSpeed};
            case WeaponType::ShipCannon:
                return {row.shipCannonBaseDamage, row.shipCannonSpeed};
        }
        return {};
    }
};

}  // namespace tavrin
