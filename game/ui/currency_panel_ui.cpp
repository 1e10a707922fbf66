// Currency counters and the display that refreshes them.
#include "game/ui/currency_panel_ui.h"

#include <cmath>
#include <optional>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/ease.h"
#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/text/number.h"
#include "game/progression/player_profile.h"
#include "game/progression/player_record.h"
#include "game/ui/canvas_manager.h"

namespace tavrin {

// Keeps a counter's text in step with one balance of the profile. UpdateData picks the icon, takes
// the goal from TargetAmount and the starting number from the text itself, then either writes the
// goal at once or runs a tween that rewrites the text. The shown number has no field of its own,
// so a refresh in the middle of a count carries on from the number on screen. The last function
// registers the counter together with the canvas components.
void CurrencyPanelUi::VisitFields(engine::FieldVisitor& v) {
    v("panelPosition", panelPosition);
    v("carryableType", carryableType);
    v("amountText", amountText);
    v("image", image);
    v("coinSprite", coinSprite);
    v("gemsprite", gemsprite);
    v("keySprite", keySprite);
    v("chestSprite", chestSprite);
}

void CurrencyPanelUi::Start() {
    UpdateData();
}

int64_t CurrencyPanelUi::TargetAmount() const {
    const PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return 0;
    switch (carryableType) {
        case CarryableType::Cash:
        case CarryableType::Skulls:
        case CarryableType::Gems:
            return profile->InventoryValue(InventoryKey(carryableType));
        case CarryableType::Chest:
            // Widening the first term makes the whole left-to-right sum 64-bit, so large chest
            // counts cannot overflow a narrower type.
            return int64_t{profile->InventoryValue(profile_keys::kChestT1)} +
                   profile->InventoryValue(profile_keys::kChestT2) +
                   profile->InventoryValue(profile_keys::kChestT3);
    }
    return 0;
}

int64_t CurrencyPanelUi::ShownAmount() const {
    const engine::ui::Text* text = amountText.Get();
    if (!text) return 0;
    return engine::text::ParseInt64(text->text).value_or(0);
}

void CurrencyPanelUi::UpdateData() {
    if (engine::ui::Image* icon = image.Get()) {
        switch (carryableType) {
            case CarryableType::Cash:
                icon->sprite = coinSprite;
                break;
            case CarryableType::Skulls:
                icon->sprite = keySprite;
                break;
            case CarryableType::Chest:
                icon->sprite = chestSprite;
                break;
            case CarryableType::Gems:
                icon->sprite = gemsprite;
                break;
        }
    }
    if (!amountText) return;
    const int64_t to = TargetAmount();
    const std::optional<int64_t> shown = engine::text::ParseInt64(amountText->text);
    if (!shown) {
        // A scene text that is no number: the counter shows the balance at once instead of counting.
        spdlog::warn("CurrencyPanelUi: \"{}\" shows no whole number; set to {} without counting",
                     amountText->text, to);
    }
    // Unreadable text gives from equal to to, which takes the immediate write below.
    const int64_t from = shown.value_or(to);
    auto& tweens = engine().tweens();
    // Must come before the equality check: an older count still running would overwrite the
    // balance written there.
    tweens.KillTarget(this);
    // The callbacks hold this reference instead of the counter, so a text destroyed during the
    // count is skipped.
    const engine::Ref<engine::ui::Text> text = amountText;
    const auto write = [text](int64_t value) {
        if (engine::ui::Text* t = text.Get()) t->text = std::to_string(value);
    };
    if (from == to) {
        write(to);
        return;
    }
    tweens
        .Value(0.0f, 1.0f, kCountDuration,
               [write, from, to](float t) {
                   // From 100 to 250, t = 0.5 gives 175; from 10 to 0, t = 0.25 gives 7.5, written
                   // as 8. Completion writes the exact integer, free of floating-point rounding.
                   const double value =
                       static_cast<double>(from) + static_cast<double>(to - from) * double{t};
                   write(static_cast<int64_t>(std::llround(value)));
               })
        .SetEase(engine::Ease::Linear)
        .SetId(kCountTweenId)
        .SetTarget(engine::Ref<engine::Object>(this))
        .OnComplete([write, to] { write(to); });
}

void RegisterHudComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<CurrencyPanelUi>();
    RegisterCanvasComponents();
}

}  // namespace tavrin
