// The station kinds: the `poiType` a station carries in the scene.
#pragma once

#include <cstdint>

namespace tavrin {

// Saved in scene data as its integer, so the values may not change.
enum class PoiType : int32_t {
    Jail = 0,         // no station behaviour depends on it
    BountyBoard = 1,  // bounty board
    EnterShop = 2,    // upgrade shop
    Transition = 3,   // travel to another area
    Disabled = 4,     // no station behaviour depends on it
    Looping = 5,      // money station
    Lighthouse = 6,   // lighthouse; lock and unlock never change its canvas alpha
    RvPoi = 7,        // reward-video station
    Dungeon = 8,      // dungeon entrance
};

}  // namespace tavrin
