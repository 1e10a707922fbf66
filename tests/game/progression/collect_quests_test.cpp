// Quests that count collected loot: the real hero (spawned by the game manager from its template) walks
// over real pickups, and each credited pickup feeds the active quest of its resource's attribute id;
// refused, repeated and non-inventory pickups count nothing; a collecting quest completes and is claimed
// like any other; the catalogue's optional attribute column.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "game/carry/pickup_base.h"
#include "game/carry/player_carry_multiple.h"
#include "game/player/player_controller.h"
#include "tests/game/progression/quests_fixture.h"

namespace tavrin::test {
namespace {

// Where the loot lies; the hero spawns at the origin, away from all of it.
constexpr engine::Vector3 kCoinAt{6, 0, 0};
constexpr engine::Vector3 kBundleAt{12, 0, 0};
constexpr engine::Vector3 kSkullAt{0, 0, 6};
constexpr engine::Vector3 kGemAt{0, 0, 12};
constexpr engine::Vector3 kCoin2At{-6, 0, 0};
constexpr engine::Vector3 kCoin3At{-12, 0, 0};
constexpr engine::Vector3 kHome{0, 0, -8};

class CollectQuestsTest : public QuestsTest {
  protected:
    static std::string Loot(const char* name, const char* templ, engine::Vector3 at) {
        return std::string(R"({ "template": ")") + templ + R"(", "name": ")" + name + R"(", "position": [)" +
               std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) + "] },";
    }

    // The quest scene with the hero and loot lying around it.
    static std::string CollectScene() {
        return R"({ "name": "Collect", "objects": [
          { "name": "PlayerProfile", "components": [ { "type": "PlayerProfile" } ] },
          { "name": "GameManager", "components": [ { "type": "TavrinGameManager", "fields": {
              "playerTemplate": "Hero", "globalTimescale": 1 } } ] },
          { "name": "Ground", "position": [0, -0.5, 0], "components": [
              { "type": "BoxCollider", "fields": { "size": [60, 1, 60] } } ] },)" +
               Loot("Coin", "Coin", kCoinAt) + Loot("Bundle", "CashBundle", kBundleAt) +
               Loot("Skull", "SkullKey", kSkullAt) + Loot("Gem", "Gem", kGemAt) +
               Loot("Coin2", "Coin", kCoin2At) + Loot("Coin3", "Coin", kCoin3At) + R"(
          { "name": "MissionManager", "components": [ { "type": "MissionManager", "fields": {
              "questCsvFileName": "QuestCatalogue", "qw": "QuestWindow:QuestWindow",
              "questButton": "Hud/QuestButton:QuestButton" } } ] },
          { "template": "ui/QuestWindow", "name": "QuestWindow" },
          { "name": "Hud", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
            "children": [ { "template": "ui/QuestButton", "name": "QuestButton" } ] }
        ]})";
    }

    static GameQuestData CollectQuest(std::string id, std::string_view attribute, int32_t progress,
                                      int32_t target, float reward = 40) {
        GameQuestData q = Quest(std::move(id), QuestType::Collect, progress, target, reward);
        q.AttributeId = std::string(attribute);
        return q;
    }

    void LaunchWith(const std::vector<GameQuestData>& quests) {
        Store(quests);
        LaunchText("Collect", CollectScene(), 1.0);
        ASSERT_NE(hero(), nullptr);
        ASSERT_EQ(missions().activeQuests.size(), quests.size());
    }

    PlayerControllerBase* hero() {
        TavrinGameManager* manager = TavrinGameManager::Instance();
        return manager ? manager->pcBase.Get() : nullptr;
    }
    // The hero steps onto `at` and stays for `seconds` (the 0.3 s pause and the start of the flight).
    void StepOnto(engine::Vector3 at, double seconds = 0.6) {
        hero()->transform().SetPosition(at);
        RunReal(seconds);
    }
    PickupBase* Pickup(const char* name) {
        engine::GameObject* object = engine_->activeScene().Find(name);
        return object ? object->GetComponent<PickupBase>() : nullptr;
    }
    int32_t Progress(size_t i) { return missions().activeQuests.at(i).Progress; }
};

// Each resource feeds the quest of its own attribute id, by what the carrier credited (a skull pickup
// credits one skull), and every change is stored at once.
TEST_F(CollectQuestsTest, EachPickupFeedsTheQuestOfItsResourceByWhatWasCredited) {
    LaunchWith({CollectQuest("cash", kCollectCashAttribute, 0, 200),
                CollectQuest("skulls", kCollectSkullsAttribute, 0, 5),
                CollectQuest("gems", kCollectGemsAttribute, 0, 3)});
    Pickup("Skull")->amountToGive = 4;  // the carrier still credits one skull

    struct Step {
        const char* pickup;
        engine::Vector3 at;
        int32_t cash, skulls, gems;
    };
    const Step steps[] = {
        {"Coin", kCoinAt, 10, 0, 0},
        {"Bundle", kBundleAt, 60, 0, 0},
        {"Skull", kSkullAt, 60, 1, 0},
        {"Gem", kGemAt, 60, 1, 1},
    };
    for (const Step& s : steps) {
        ASSERT_NE(Pickup(s.pickup), nullptr) << s.pickup;
        StepOnto(s.at);
        EXPECT_EQ(Progress(0), s.cash) << "after " << s.pickup;
        EXPECT_EQ(Progress(1), s.skulls) << "after " << s.pickup;
        EXPECT_EQ(Progress(2), s.gems) << "after " << s.pickup;
        const auto stored = Stored();
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[0].Progress, s.cash) << "stored after " << s.pickup;
        EXPECT_EQ(stored[1].Progress, s.skulls) << "stored after " << s.pickup;
        EXPECT_EQ(stored[2].Progress, s.gems) << "stored after " << s.pickup;
    }
    EXPECT_EQ(Cash(), 60);
    EXPECT_EQ(profile().InventoryValue("skulls"), 1);
    EXPECT_EQ(profile().InventoryValue("gems"), 1);

    // The progress survives a restart.
    LaunchText("Collect", CollectScene(), 1.0);
    EXPECT_EQ(Progress(0), 60);
    EXPECT_EQ(Progress(1), 1);
    EXPECT_EQ(Progress(2), 1);
}

// Only a credited pickup counts: a refused one (the carrier is full), a second contact in the pause,
// contacts during the flight and a pickup that does not go to the inventory count nothing.
TEST_F(CollectQuestsTest, RefusedRepeatedAndNonInventoryPickupsCountNothing) {
    LaunchWith(
        {CollectQuest("cash", kCollectCashAttribute, 0, 500), Quest("walk", QuestType::Travel, 0, 1000)});
    const int32_t cap = hero()->playerCarryMultiple->SettingsFor(CarryableType::Cash)->maxCarryCount;
    ASSERT_TRUE(profile().AddToInventoryValue("cash", cap));

    // Refused: the coin stays and the quest does not move.
    StepOnto(kCoinAt);
    EXPECT_FALSE(Pickup("Coin")->isPickedUp);
    EXPECT_EQ(Progress(0), 0);
    EXPECT_EQ(Stored()[0].Progress, 0);

    // After spending, a later contact collects it: counted once, although the hero steps off and back on
    // during the pause and walks along with the flying coin.
    ASSERT_TRUE(profile().AddToInventoryValue("cash", -1000));
    StepOnto(kHome, 0.2);
    StepOnto(kCoinAt, 0.1);
    StepOnto(kHome, 0.05);
    StepOnto(kCoinAt, 0.5);
    EXPECT_EQ(Progress(0), 10);
    StepOnto(kCoinAt + engine::Vector3{0.5f, 0, 0}, 2.0);
    EXPECT_EQ(Progress(0), 10);
    EXPECT_EQ(Cash(), cap - 1000 + 10);

    // A pickup that gives nothing to the inventory is no loot for the quest.
    Pickup("Coin2")->shouldGoToInventory = false;
    StepOnto(kCoin2At);
    EXPECT_TRUE(Pickup("Coin2")->isPickedUp) << "collected all the same";
    EXPECT_EQ(Progress(0), 10);
    EXPECT_EQ(Stored()[0].Progress, 10);
    EXPECT_EQ(Progress(1), 0);
}

// A collecting quest completes at its target (raising the alert), stops there, and is claimed through the
// window like every other: paid once, stored at the claim, and its slot refilled with another kind.
TEST_F(CollectQuestsTest, ACollectingQuestCompletesAndIsClaimedOnce) {
    LaunchWith({CollectQuest("collect_cash_t", kCollectCashAttribute, 0, 20, 40),
                Quest("kill_1", QuestType::Kill, 0, 5), Quest("travel_1", QuestType::Travel, 0, 100)});
    EXPECT_FALSE(button().hasAlert);
    StepOnto(kCoinAt);
    EXPECT_EQ(Progress(0), 10);
    EXPECT_FALSE(missions().activeQuests[0].isCompleted);
    EXPECT_FALSE(button().hasAlert);
    StepOnto(kCoin2At);
    EXPECT_EQ(Progress(0), 20);
    EXPECT_TRUE(missions().activeQuests[0].isCompleted);
    EXPECT_TRUE(Stored()[0].isCompleted);
    EXPECT_TRUE(button().hasAlert);
    StepOnto(kCoin3At);
    EXPECT_EQ(Progress(0), 20) << "held at the target";
    ASSERT_EQ(Cash(), 30);

    button().button->Press();
    ASSERT_TRUE(window().isOpen());
    EXPECT_EQ(slot(0).questProgValueLabel->text, "20 / 20");
    ASSERT_TRUE(claimButton(0).interactable);
    claimButton(0).Press();
    EXPECT_EQ(Cash(), 70) << "paid through the hero's carrier";
    EXPECT_EQ(QuestsClaimed(), 1.0);
    EXPECT_TRUE(Stored()[0].isClaimed);
    claimButton(0).Press();
    EXPECT_EQ(missions().ClaimQuest(0, 1), std::nullopt);
    EXPECT_EQ(Cash(), 70);

    RunReal(1.5);
    const auto& active = missions().activeQuests;
    ASSERT_EQ(active.size(), 3u);
    EXPECT_NE(active[0].Type, QuestType::Collect) << "refilled with another kind";
    EXPECT_EQ(Types(active).size(), 3u);
    EXPECT_EQ(Cash(), 70);
}

// The shipped catalogue: collecting rows carry one of the three ids, the others none; a collecting
// quest is its own kind for the refill, so a second one is never offered while one is active.
TEST_F(CollectQuestsTest, TheCatalogueOffersCollectingQuestsAsTheirOwnKind) {
    Launch();
    const std::set<std::string> ids = {std::string(kCollectCashAttribute),
                                       std::string(kCollectSkullsAttribute),
                                       std::string(kCollectGemsAttribute)};
    std::set<std::string> seen;
    for (const GameQuestData& q : missions().csvQuests) {
        if (q.Type == QuestType::Collect) {
            ASSERT_TRUE(q.AttributeId.has_value()) << q.Id;
            EXPECT_TRUE(ids.count(*q.AttributeId)) << q.Id << ": " << *q.AttributeId;
            seen.insert(*q.AttributeId);
        } else {
            EXPECT_FALSE(q.AttributeId.has_value()) << q.Id;
        }
    }
    EXPECT_EQ(seen, ids) << "every resource has a collecting quest";

    const auto collecting = [](const std::vector<GameQuestData>& rows) {
        return std::count_if(rows.begin(), rows.end(),
                             [](const GameQuestData& q) { return q.Type == QuestType::Collect; });
    };
    missions().activeQuests = {Quest("kill", QuestType::Kill, 0, 5), Quest("walk", QuestType::Travel, 0, 50)};
    EXPECT_GT(collecting(missions().EligibleRows(1)), 0) << "offered from level 1";
    missions().activeQuests.push_back(CollectQuest("cash", kCollectCashAttribute, 0, 200));
    for (int32_t level = 1; level <= 30; ++level)
        EXPECT_EQ(collecting(missions().EligibleRows(level)), 0) << "level " << level;
}

// The attribute column is optional: a table without it loads as before, an empty cell means none, and a
// collecting row without an attribute (it could never progress) is logged and skipped.
TEST_F(CollectQuestsTest, TheAttributeColumnIsOptional) {
    WriteTable("OldQuests",
               "Id,Desc,rewardValue,rewardType,Type,ReqLevel,Target\n"
               "kill_a,Defeat 5,60,0,3,1,5\n"
               "walk_a,Walk 100,30,0,4,1,100\n");
    Launch(SceneText("OldQuests"));
    ASSERT_EQ(missions().csvQuests.size(), 2u);
    EXPECT_FALSE(missions().csvQuests[0].AttributeId.has_value());

    WriteTable("NewQuests",
               "Id,Desc,rewardValue,rewardType,Type,ReqLevel,Target,AttributeId\n"
               "kill_a,Defeat 5,60,0,3,1,5\n"
               "walk_a,Walk 100,30,0,4,1,100,\n"
               "gems_a,Collect 3 gems,90,1,10,1,3,collect_gems\n"
               "loot_a,Collect something,90,1,10,1,3,\n");
    Launch(SceneText("NewQuests"));
    ASSERT_EQ(missions().csvQuests.size(), 3u);
    EXPECT_FALSE(missions().csvQuests[0].AttributeId.has_value());
    EXPECT_FALSE(missions().csvQuests[1].AttributeId.has_value());
    EXPECT_EQ(missions().csvQuests[2].AttributeId, std::optional<std::string>("collect_gems"));
    EXPECT_TRUE(log_.Contains("column \"AttributeId\""));
}

}  // namespace
}  // namespace tavrin::test
