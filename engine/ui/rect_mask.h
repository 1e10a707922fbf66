// Clips everything below its object to the object's rect, in drawing and in hit testing.
#pragma once

#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// The clip is the screen-aligned bounds of the element's rect (meant for unrotated scroll areas and
// list panels); nested masks intersect. The object's own graphics are not clipped by it.
class RectMask : public UiBehaviour {
    ENGINE_COMPONENT(RectMask)
  public:
    UiKind uiKind() const override { return UiKind::RectMask; }
};

}  // namespace engine::ui
