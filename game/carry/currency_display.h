// What the carrier asks of the heads-up display after a balance changed: implemented by the scene's
// canvas manager (or, until it exists, by the currency counters themselves).
#pragma once

namespace tavrin {

class CurrencyDisplay {
  public:
    virtual ~CurrencyDisplay() = default;
    // Redraws everything that shows balances (CanvasManager.RefreshUI).
    virtual void RefreshUI() = 0;
    // Lets the currency panels count to the new balances (CanvasManager.RefreshCurrencies).
    virtual void RefreshCurrencies() = 0;
};

// The scene's display, or null when there is none (or no engine).
CurrencyDisplay* FindCurrencyDisplay();

}  // namespace tavrin
