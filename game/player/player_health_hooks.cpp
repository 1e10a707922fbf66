// The neutral fallbacks of the power mode and the skin bonuses, and the log number text.
#include "game/player/player_health_hooks.h"

#include <spdlog/spdlog.h>

#include <array>
#include <charconv>

#include "game/progression/player_profile.h"

namespace tavrin {

// Holds the one set of hooks that other subsystems fill, and turns whatever is absent into neutral
// values. Health and damage can therefore multiply by the results without checks of their own.
PlayerHealthHooks& HealthHooks() {
    static PlayerHealthHooks hooks;
    return hooks;
}

PowerModeValues CurrentPowerMode() {
    if (HealthHooks().powerMode) {
        // A missing hook and a hook that returns nothing end alike: multipliers 1 and power mode
        // inactive.
        if (const std::optional<PowerModeValues> values = HealthHooks().powerMode()) return *values;
    }
    return {};
}

SkinShopBonus ActiveSkinBonus(bool ship) {
    std::string skinId;
    if (const PlayerProfile* profile = PlayerProfile::Instance())
        skinId = ship ? profile->player.activeShipSkin : profile->player.activeHumanSkin;
    // Covers both a missing profile and an empty id, so the shop hook is asked for a default skin
    // by name.
    if (skinId.empty()) skinId = ship ? "defaultShip" : "default";
    if (HealthHooks().skinShopItem) {
        if (const std::optional<SkinShopBonus> bonus = HealthHooks().skinShopItem(skinId)) return *bonus;
    }
    // Regeneration asks every frame: say it once per missing skin.
    static std::string lastMissing;
    if (lastMissing != skinId) {
        lastMissing = skinId;
        spdlog::warn("PlayerHealth: no shop item for skin \"{}\"; its bonuses count as 1", skinId);
    }
    return {};
}

std::string HealthLogNumber(double value) {
    std::array<char, 64> buffer{};
    // to_chars writes no terminating zero, so the text is built up to result.ptr. Seven
    // significant digits turn 1234567.89 into "1234568".
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 7);
    std::string text(buffer.data(), result.ptr);
    if (text == "-0") text = "0";
    return text;
}

}  // namespace tavrin
