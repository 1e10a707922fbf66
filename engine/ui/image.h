// A coloured shape filling its rect: a solid block, a rounded box or a disc, optionally partly filled.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/graphic.h"

namespace engine::ui {

enum class FillMethod : int32_t {
    Horizontal = 0,  // origin 0: from the left, 1: from the right
    Vertical = 1,    // origin 0: from the bottom, 1: from the top
    Radial360 = 2,   // origin 0: bottom, 1: right, 2: top, 3: left; sweeps about the centre
};

class Image : public Graphic {
    ENGINE_COMPONENT(Image)
  public:
    // Built-in sprites: "" or "solid", "rounded" (corners of cornerRadius) and "circle" (an ellipse
    // filling the rect). Other names draw as solid until sprite assets exist.
    std::string sprite;
    float cornerRadius = 24.0f;  // canvas units, for "rounded"
    FillMethod fillMethod = FillMethod::Horizontal;
    // The shown part, 0..1; 1 draws the whole sprite.
    float fillAmount = 1.0f;
    int32_t fillOrigin = 0;
    bool fillClockwise = true;  // radial fills

    void VisitFields(FieldVisitor& v) override;
    void Populate(UiMeshWriter& out, const ElementSpace& space, const Rect& rect, float alpha) override;
};

}  // namespace engine::ui
