// DonutShopPoi: a station whose completion only logs; its drop fields are kept for the scene.
#pragma once

#include <cstdint>
#include <string>

#include "game/poi/poi_base.h"

namespace tavrin {

class DonutShopPoi : public PoiBase {
    ENGINE_COMPONENT(DonutShopPoi)

  public:
    static constexpr const char* kCompleteLog = "GIVE STUFF HERE! :D";

    int32_t dropAmount = 0;       // no behaviour
    std::string pickupThatDrops;  // pickup template; no behaviour

    void VisitFields(engine::FieldVisitor& v) override {
        PoiBase::VisitFields(v);
        v("dropAmount", dropAmount);
        v("pickupThatDrops", pickupThatDrops);
    }

    // The station's completion, then the log line.
    void OnCompleteTask() override;
};

}  // namespace tavrin
