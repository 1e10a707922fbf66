// The floating canvas of a station: icon, name and radial progress fill on top, the remaining price on
// the floor, and the cooldown countdown.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace tavrin {

// Pure scene wiring: the station (PoiBase) drives every piece. Any reference may be empty; the step
// that would use it then does nothing.
class PoiCanvas : public engine::Component {
    ENGINE_COMPONENT(PoiCanvas)

  public:
    engine::Ref<engine::ui::CanvasGroup> canvasGroup;  // faded by lock (0.3) and unlock (1)
    engine::Ref<engine::ui::Image> poiImage;           // the station's icon
    engine::Ref<engine::ui::Image> fillingImage;       // progress fill (a radial fill in the scene)
    engine::Ref<engine::ui::Text> poiNameText;
    engine::Ref<engine::GameObject> topPart;    // icon, name and fill; shown when unlocked
    engine::Ref<engine::GameObject> floorPart;  // price on the floor; shown when locked
    engine::Ref<engine::ui::Text> floorText;    // remaining price
    engine::Ref<engine::ui::Text> cooldownTimeText;

    void VisitFields(engine::FieldVisitor& v) override;

    // The fill amount, 0 when there is no fill image.
    float FillAmount() const;
    void SetFill(float amount);
};

}  // namespace tavrin
