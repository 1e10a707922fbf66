// A carried item entry set up in the scene (read by the exchange station); no behaviour of its own.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "game/carry/carryable_type.h"

namespace tavrin {

class PlayerCarryItem : public engine::Component {
    ENGINE_COMPONENT(PlayerCarryItem)

  public:
    CarryableType itemType = CarryableType::Cash;
    engine::Ref<engine::GameObject> item;
    int32_t playerCarryMultiplier = 0;

    void VisitFields(engine::FieldVisitor& v) override {
        v("itemType", itemType);
        v("item", item);
        v("playerCarryMultiplier", playerCarryMultiplier);
    }

    // OnDestroy: kills the tweens that target its transform.
    void OnDestroy() override;
};

}  // namespace tavrin
