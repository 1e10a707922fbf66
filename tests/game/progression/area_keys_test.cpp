// The saved values and names of Area, and the preference keys built from them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/area.h"
#include "game/progression/player_record.h"

namespace tavrin {
namespace {

// Pins the integer value and the text of each Area, because both are used outside the enum: the
// second test shows the name becoming part of a statistic key. The table is checked in both
// directions, from area to value and name and from name back to area. Inputs outside it must give
// an empty name, no area, or false.
TEST(AreaKeys, ValuesAndNamesAreFixed) {
    struct Case {
        Area area;
        int32_t value;
        const char* name;
    };
    const std::vector<Case> cases = {
        {Area::Area1, 0, "Area1"},        {Area::Area2, 1, "Area2"},
        {Area::Area3, 2, "Area3"},        {Area::OpenSeaWater, 3, "OpenSeaWater"},
        {Area::Port, 4, "Port"},          {Area::Area4, 5, "Area4"},
        {Area::Area5, 6, "Area5"},        {Area::Area6, 7, "Area6"},
        {Area::Area7, 8, "Area7"},        {Area::Area8, 9, "Area8"},
        {Area::Dungeon1, 10, "Dungeon1"}, {Area::Dungeon2, 11, "Dungeon2"},
        {Area::Area9, 12, "Area9"},       {Area::Area10, 13, "Area10"},
        {Area::Area11, 14, "Area11"},
    };
    // Stops before the loop when kAreaCount and the table disagree, so an area counted there needs
    // its row here.
    ASSERT_EQ(static_cast<int32_t>(cases.size()), kAreaCount);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int32_t>(c.area), c.value);
        EXPECT_EQ(AreaName(c.area), c.name);
        EXPECT_EQ(AreaFromName(c.name), c.area);
        EXPECT_TRUE(IsValidArea(c.value));
    }
    // 15 is one past Area11, the last value at 14.
    EXPECT_EQ(AreaName(static_cast<Area>(15)), "");
    EXPECT_FALSE(AreaFromName("area1"));  // ordinal comparison
    EXPECT_FALSE(IsValidArea(-1));
    EXPECT_FALSE(IsValidArea(15));
}

TEST(AreaKeys, TimeSpentStatisticKeyUsesTheAreaName) {
    EXPECT_EQ(profile_keys::StatTimeSpent(Area::Area2), "stat_Area2_timeSpent");
    EXPECT_EQ(profile_keys::StatTimeSpent(Area::Dungeon1), "stat_Dungeon1_timeSpent");
}

}  // namespace
}  // namespace tavrin
