// How a bought level becomes an effect when the table does not fit it, the visual upgrade switch, and
// the reading of level tables and stored levels.
#include "tests/game/progression/upgrades_fixture.h"

namespace tavrin::test {
namespace {

class UpgradeEffectsTest : public UpgradeTest {};

// Builds a level table from (level, value) pairs in the order given, so a test can pass rows
// unsorted. The cost is filler at 10 per level: level 2 costs 20.
std::vector<UpgradeLevel> Levels(std::initializer_list<std::pair<int32_t, float>> rows) {
    std::vector<UpgradeLevel> out;
    for (const auto& [level, value] : rows) out.push_back(UpgradeLevel{level, 10 * level, value, false});
    return out;
}

// ApplyUpgradeLevel is called directly with hand-made tables, so neither cash nor the shop's own
// catalogue plays a part. Bought level 7 against rows 0 to 2 takes row 2 and gives 1.5; with no
// row at or below the bought level the call returns false and the bonus keeps its value.
TEST_F(UpgradeEffectsTest, EffectUsesTheHighestRowAtOrBelowTheBoughtLevel) {
    StartShop(0);
    struct Case {
        const char* what;
        std::vector<UpgradeLevel> table;
        int32_t bought;
        bool applied;
        float expected;
    };
    const Case cases[] = {
        {"exact row", Levels({{0, 1.0f}, {1, 1.2f}, {2, 1.5f}}), 1, true, 1.2f},
        {"table shortened after purchases", Levels({{0, 1.0f}, {1, 1.2f}, {2, 1.5f}}), 7, true, 1.5f},
        {"rows out of order", Levels({{2, 1.5f}, {0, 1.0f}, {1, 1.2f}}), 1, true, 1.2f},
        {"no level-0 row before any purchase", Levels({{1, 1.2f}, {2, 1.5f}}), 0, false, 1.0f},
        {"empty table", {}, 3, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hero is shared by the cases. Without this reset the "no level-0 row" case would
        // still see the 1.2 left by the case before it.
        Damage().damageBonusFromShop = 1.0f;
        UpgradeItem item;
        item.shopItemId = "damage";
        item.upgradeLevels = c.table;
        EXPECT_EQ(ApplyUpgradeLevel(*Hero(), item, c.bought, false), c.applied);
        EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, c.expected);
    }
}

TEST_F(UpgradeEffectsTest, RegenUpgradeCountsAtOnceWithoutTouchingHealth) {
    StartShop(0);
    Health().currentHealth = 30.0f;
    Health().isInCombat = false;
    Health().outOfCombatTimer = 10.0f;  // long out of combat: regenerating
    UpgradeItem item;
    item.shopItemId = "playerHealthRegen";
    item.upgradeLevels = Levels({{0, 1.0f}, {1, 3.0f}});
    ASSERT_TRUE(ApplyUpgradeLevel(*Hero(), item, 1, false));
    EXPECT_FLOAT_EQ(Health().regenMultiplier, 3.0f);
    EXPECT_FLOAT_EQ(Health().regenAmount, 15.0f);  // the level row's rate 5 x 3
    // Checked before another frame runs, so a change here could only come from applying the
    // upgrade.
    EXPECT_FLOAT_EQ(Health().currentHealth, 30.0f);
    // Out of combat the health now rises three times as fast.
    Run(1.0);
    // One second at 15 per second takes 30 to 45; the tolerance of 1 equals about a fifteenth of a
    // second of regeneration.
    EXPECT_NEAR(Health().currentHealth, 45.0f, 1.0f);
}

TEST_F(UpgradeEffectsTest, VisualUpgradeSwitchShowsOneEntry) {
    StartShop(0);
    engine::Scene& scene = engine_->activeScene();
    std::vector<engine::GameObject*> objects;
    auto entry = [&](int32_t level) {
        VisualUpgrade v;
        v.level = level;
        objects.push_back(scene.CreateObject("Look" + std::to_string(level)));
        v.gameObjectsToEnable.emplace_back(objects.back());
        return v;
    };
    // The two lists hold separate objects although the names Look0 and Look1 repeat, so the checks
    // go through the stored references and not through a search by name.
    const std::vector<VisualUpgrade> withTen = {entry(0), entry(1), entry(10)};
    const std::vector<VisualUpgrade> withoutTen = {entry(0), entry(1)};
    PlayerItems& items = *Hero()->gameObject().GetComponent<PlayerItems>();
    struct Case {
        const std::vector<VisualUpgrade>* list;
        int32_t index;
        std::vector<bool> shown;  // of the list's objects
    };
    const Case cases[] = {
        {&withTen, 1, {false, true, false}},
        {&withTen, 7, {false, false, true}},  // past the end: the level-10 look
        {&withoutTen, 7, {false, false}},     // past the end, no level-10 look: none
        {&withoutTen, 0, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Everything starts switched on, so an expected false proves that EnableAtIndex switched
        // the object off.
        for (const VisualUpgrade& v : *c.list) v.gameObjectsToEnable[0]->SetActive(true);
        items.EnableAtIndex(c.index, *c.list);
        for (size_t i = 0; i < c.list->size(); ++i)
            EXPECT_EQ((*c.list)[i].gameObjectsToEnable[0]->activeSelf(), c.shown[i]) << i;
    }
    // The speed upgrade switches the visual upgrade of its bought level.
    items.visualUpgrades = withTen;
    // The last case on this list left only the level-10 look on, so the level-1 look has to be
    // switched on by what follows.
    SetBought("movementSpeedIncrease", 1);
    Database().RefreshFromUpgrades();
    EXPECT_TRUE(withTen[1].gameObjectsToEnable[0]->activeSelf());
    EXPECT_FALSE(withTen[0].gameObjectsToEnable[0]->activeSelf());
}

// The value column is in thousandths, so 1250 becomes 1.25, while cost is taken as it stands. Row
// numbers in the log count data rows from 1, which makes the row of level 2 "row 3".
TEST_F(UpgradeEffectsTest, LevelTableRowsAreReadInFileOrderAndBadRowsSkipped) {
    const std::vector<UpgradeLevel> rows = ParseUpgradeLevels(
        "Test", CSVReader::Parse("level,cost,value\n0,0,1000\n1,50,1250\n2,x,1500\n3,90\n4,120,1333.5\n"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].level, 1);
    EXPECT_EQ(rows[1].cost, 50);
    EXPECT_FLOAT_EQ(rows[1].value, 1.25f);
    // After a skipped row the position no longer equals the level: index 2 holds level 4.
    EXPECT_EQ(rows[2].level, 4);
    EXPECT_FLOAT_EQ(rows[2].value, 1.3335f);
    EXPECT_TRUE(log_.Contains("row 3"));
    EXPECT_TRUE(log_.Contains("row 4"));
}

TEST_F(UpgradeEffectsTest, UnreadableStoredLevelCountsAsZeroAndIsRepairedByAPurchase) {
    StartShop(1000);
    AttributeEntry entry = Profile().GetAttributesAttributeDataByKey("damage");
    entry->value = "lots";
    // Offer applies the stored level while making the row, so the unreadable text is already read
    // here.
    UpgradeItemPanel& row = Offer("damage");
    EXPECT_EQ(row.levelText->text, "0");
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, 1.0f);
    // The purchase counts on from zero, so it stores level 1.
    row.button->Press();
    EXPECT_EQ(entry->value, "1");
    EXPECT_FLOAT_EQ(Damage().damageBonusFromShop, TableRow("damage", 1).value);
}

}  // namespace
}  // namespace tavrin::test
