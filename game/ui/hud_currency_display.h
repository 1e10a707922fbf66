// The heads-up display's answer to balance changes until the canvas manager takes the role: every
// currency counter of the scenes counts to its new balance.
#pragma once

#include "engine/core/component.h"
#include "game/carry/currency_display.h"

namespace tavrin {

// Put one on the heads-up canvas. The carrier finds it as the scene's CurrencyDisplay.
class HudCurrencyDisplay : public engine::Component, public CurrencyDisplay {
    ENGINE_COMPONENT(HudCurrencyDisplay)

  public:
    // Nothing else on the display shows balances yet.
    void RefreshUI() override {}
    // Every active counter (CurrencyPanelUi) refreshes itself.
    void RefreshCurrencies() override;
};

}  // namespace tavrin
