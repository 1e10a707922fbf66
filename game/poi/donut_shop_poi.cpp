// The donut shop's completion.
#include "game/poi/donut_shop_poi.h"

#include <spdlog/spdlog.h>

namespace tavrin {

void DonutShopPoi::OnCompleteTask() {
    PoiBase::OnCompleteTask();
    spdlog::info(kCompleteLog);
}

}  // namespace tavrin
