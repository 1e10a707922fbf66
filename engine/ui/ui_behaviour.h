// The common base of the user-interface components, so the layout walk recognises each in one cast.
#pragma once

#include <cstdint>

#include "engine/core/component.h"

namespace engine::ui {

enum class UiKind : uint8_t { RectTransform, CanvasGroup, Graphic, Selectable, RectMask };

class UiBehaviour : public Component {
  public:
    virtual UiKind uiKind() const = 0;
};

}  // namespace engine::ui
