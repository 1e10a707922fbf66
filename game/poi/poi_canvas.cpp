// The station canvas's wiring.
#include "game/poi/poi_canvas.h"

namespace tavrin {

// Exposes the canvas references to the field visitor and gives the station one place to read and
// set its progress fill.
void PoiCanvas::VisitFields(engine::FieldVisitor& v) {
    v("canvasGroup", canvasGroup);
    v("poiImage", poiImage);
    v("fillingImage", fillingImage);
    v("poiNameText", poiNameText);
    v("topPart", topPart);
    v("floorPart", floorPart);
    v("floorText", floorText);
    v("cooldownTimeText", cooldownTimeText);
}

float PoiCanvas::FillAmount() const {
    const engine::ui::Image* fill = fillingImage.Get();
    return fill ? fill->fillAmount : 0.0f;
}

void PoiCanvas::SetFill(float amount) {
    // The amount is stored as given; PoiBase::Update clamps task progress before passing it.
    if (engine::ui::Image* fill = fillingImage.Get()) fill->fillAmount = amount;
}

}  // namespace tavrin
