// A heads-up currency counter: one balance (cash, skulls, chests or gems) with its icon, counting to the
// new amount whenever the display refreshes the currencies.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/carry/carryable_type.h"

namespace tavrin {

// Which row a counter belongs to: the top row is shown in the menus, the right row in play.
enum class PanelPosition : int32_t {
    Top = 0,
    Right = 1,
};

class CurrencyPanelUi : public engine::Component {
    ENGINE_COMPONENT(CurrencyPanelUi)

  public:
    // One id for every counter's count; each counter kills only its own (the tween's target).
    static constexpr int kCountTweenId = 444;
    static constexpr float kCountDuration = 0.5f;  // real time

    PanelPosition panelPosition = PanelPosition::Right;
    CarryableType carryableType = CarryableType::Cash;
    engine::Ref<engine::ui::Text> amountText;
    engine::Ref<engine::ui::Image> image;
    std::string coinSprite;
    std::string gemsprite;
    std::string keySprite;
    std::string chestSprite;

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: the counter counts from the number its text shows to the stored balance.
    void Start() override;
    // Sets the icon of the type and counts the text from the number it shows to the balance over 0.5 s.
    void UpdateData();

    // The balance the counter stands for: the profile's inventory value of its type (the chest count is
    // the sum of "chest_T1" to "chest_T3"); 0 without a profile.
    int64_t TargetAmount() const;
    // The whole number the text shows now (0 when it shows none).
    int64_t ShownAmount() const;
};

// Registers the heads-up components (CurrencyPanelUi and the canvas manager's).
void RegisterHudComponents();

}  // namespace tavrin
