// The tiers of chests (the chest inventory counts them per tier).
#pragma once

#include <cstdint>

namespace tavrin {

enum class ChestTier : int32_t {
    Common = 0,
    Rare = 1,
    Epic = 2,
};

}  // namespace tavrin
