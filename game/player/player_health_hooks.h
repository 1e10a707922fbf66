// What health and damage read from subsystems that plug themselves in (power mode, skin shop items,
// the power-mode offer on the canvas, the services manager, the ad-creative tool), with the neutral
// values used when one is missing.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {
class GameObject;
namespace ui {
class CanvasGroup;
class Image;
}  // namespace ui
}  // namespace engine

namespace tavrin {

// The scene's power mode, as health and damage read it.
struct PowerModeValues {
    float multiplier = 1.0f;    // damage multiplier
    float hpMultiplier = 1.0f;  // maximum health and regeneration
    bool isActive = false;
};

// The bonuses of a skin's shop item.
struct SkinShopBonus {
    float bonusHealthMultiplier = 1.0f;
    float bonusPowerMultiplier = 1.0f;
};

// The canvas manager's power-mode offer; any member may be null.
struct PowerModeOfferView {
    engine::ui::CanvasGroup* powerModeCg = nullptr;  // its object's animator gets "hasAlert"
    engine::ui::Image* powerModeFill = nullptr;
    engine::GameObject* handtapImagePowerMode = nullptr;
    engine::GameObject* powerModeRvIcon = nullptr;
    engine::GameObject* powerModeNonRvText = nullptr;
};

struct PlayerHealthHooks {
    // PowerMode.Instance's values when a power mode exists; empty: multipliers 1, inactive.
    std::function<std::optional<PowerModeValues>()> powerMode;
    // The shop item of a skin id; empty or no item: bonuses 1 (logged).
    std::function<std::optional<SkinShopBonus>(const std::string& skinId)> skinShopItem;
    // The canvas manager's power-mode offer, when there is a canvas manager.
    std::function<std::optional<PowerModeOfferView>()> powerModeOfferView;
    // The services manager exists: LogLevelFinishEvent with isWin false and no ad.
    std::function<void()> logLevelLost;
    // The ad-creative tool exists: its playerDamageMultiplier.
    std::function<std::optional<float>()> adCreativeDamageMultiplier;
};

PlayerHealthHooks& HealthHooks();

// The values with their neutral fallbacks.
PowerModeValues CurrentPowerMode();
// The shop bonuses of the profile's active skin: the ship skin when `ship`, else the human skin. A
// null or empty ship skin id reads as "defaultShip", an empty human skin id as "default".
SkinShopBonus ActiveSkinBonus(bool ship);

// A number for the log lines: at most 7 significant digits, trailing zeros trimmed (31.2000008 -> "31.2").
std::string HealthLogNumber(double value);

}  // namespace tavrin
