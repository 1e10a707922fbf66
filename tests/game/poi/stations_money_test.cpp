// The money station on a stepped engine: its slot grid, coin production from the real coin template up
// to the maximum, the single listed production task, and the profile write of its video offer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/physics/physics.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "game/carry/pickup_base.h"
#include "game/fx/fx_manager.h"
#include "game/poi/enter_shop_poi.h"
#include "game/poi/looping_poi.h"
#include "tests/game/poi/poi_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin::test {
namespace {

struct Grid {
    int32_t x, y, z;
    float ox, oy, oz;
};

class StationsMoneyTest : public PoiTest {
  protected:
    void SetUp() override {
        PoiTest::SetUp();
        RegisterStationSceneComponents();
        engine::RegisterPhysicsComponents();
        RegisterCarryComponents();
        RegisterFxComponents();
        RegisterStationComponents();
    }

    // A launch with an unlocked money station (no price) at `position`, the effects manager making coins
    // from the game's own coin template.
    LoopingPoi* LaunchMine(const Grid& grid, int32_t maxSpawnCount, float tick = 0.5f,
                           engine::Vector3 position = {2, 0, 3}) {
        Launch({});
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(SourceDir() / "assets"));
        auto& scene = engine_->activeScene();
        scene.CreateObject("FX")->AddComponent<FXManager>()->cashPickup = "Coin";
        engine::GameObject* root = scene.CreateObject("GoldMine");
        root->transform().SetPosition(position);
        auto* trigger = root->AddComponent<engine::BoxCollider>();
        trigger->isTrigger = true;
        auto* mine = root->AddComponent<LoopingPoi>();
        mine->uniquePoiId = "GoldMine";
        mine->poiType = PoiType::Looping;
        mine->isUnlockableByCash = false;
        mine->isLocked = false;
        mine->templateGameTaskForPoi.type = GameTaskType::Looping;
        mine->templateGameTaskForPoi.autoComplete = true;
        mine->templateGameTaskForPoi.timeToComplete = 5;
        mine->gridSizeX = grid.x;
        mine->gridSizeY = grid.y;
        mine->gridSizeZ = grid.z;
        mine->offsetX = grid.ox;
        mine->offsetY = grid.oy;
        mine->offsetZ = grid.oz;
        mine->maxSpawnCount = maxSpawnCount;
        mine->eachXGive = tick;
        Step();
        return mine;
    }

    int ListedTasks() const { return static_cast<int>(tasks_->gameTasks->active.size()); }
};

TEST_F(StationsMoneyTest, SlotsAreLaidOutLayersUpColumnsAlongXRowsAlongZ) {
    const engine::Vector3 origin{2, 0, 3};
    LoopingPoi* mine = LaunchMine({2, 1, 1, 1, 1, 1}, 20, 0.5f, origin);
    ASSERT_EQ(mine->gridTransforms.size(), 2u);
    EXPECT_EQ(mine->gridTransforms[0]->transform().position(), origin);
    EXPECT_EQ(mine->gridTransforms[1]->transform().position(), (origin + engine::Vector3{0, 1, 0}));

    Relaunch({});
    mine = LaunchMine({2, 3, 4, 0.5f, 2.0f, 0.25f}, 20, 0.5f, origin);
    ASSERT_EQ(mine->gridTransforms.size(), 24u);
    // a (X) outermost, then b (Y), then c (Z): index = a*12 + b*4 + c.
    struct Case {
        size_t index;
        engine::Vector3 offset;
    };
    for (const Case& c : {Case{1, {0, 0, 0.25f}}, Case{4, {0.5f, 0, 0}}, Case{11, {1.0f, 0, 0.75f}},
                          Case{12, {0, 2.0f, 0}}, Case{23, {1.0f, 2.0f, 0.75f}}}) {
        engine::GameObject* slot = mine->gridTransforms[c.index].Get();
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->parent(), &mine->gameObject());
        const engine::Vector3 at = slot->transform().position();
        EXPECT_NEAR(at.x, origin.x + c.offset.x, 1e-5) << c.index;
        EXPECT_NEAR(at.y, origin.y + c.offset.y, 1e-5) << c.index;
        EXPECT_NEAR(at.z, origin.z + c.offset.z, 1e-5) << c.index;
    }
}

TEST_F(StationsMoneyTest, FillsUpToTheMaximumAndResumesWhenACoinIsTaken) {
    LoopingPoi* mine = LaunchMine({2, 3, 4, 1, 1, 1}, 20, 0.5f);
    StepSeconds(0.5f * 25);
    EXPECT_EQ(mine->FilledSlots(), 20);
    EXPECT_EQ(mine->pickupsSpawned.size(), 20u);
    // Slots fill in list order; the ones after the twentieth stay empty.
    EXPECT_EQ(mine->gridTransforms[19]->children().size(), 1u);
    EXPECT_TRUE(mine->gridTransforms[20]->children().empty());
    // One production task listed, however many coins were made.
    EXPECT_EQ(ListedTasks(), 1);
    ASSERT_TRUE(mine->instanceOfTask);
    EXPECT_FLOAT_EQ(mine->instanceOfTask->timeToComplete, 0.5f);

    // Each coin is the real cash pickup, glow hidden, lying at its slot.
    PickupBase* coin = mine->pickupsSpawned[3].Get();
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->pickupCarryableType, CarryableType::Cash);
    EXPECT_EQ(coin->transform().position(), mine->gridTransforms[3]->transform().position());
    if (engine::GameObject* glow = coin->fxInstance.Get()) {
        EXPECT_FALSE(glow->activeSelf());
    }

    // A collected coin leaves its slot: the first free slot (that one) is filled at the next tick.
    coin->gameObject().SetParent(nullptr, true);
    engine_->activeScene().Destroy(&coin->gameObject());
    Step();
    EXPECT_EQ(mine->FilledSlots(), 19);
    StepSeconds(0.5f);
    EXPECT_EQ(mine->FilledSlots(), 20);
    EXPECT_EQ(mine->gridTransforms[3]->children().size(), 1u);
    EXPECT_TRUE(mine->gridTransforms[20]->children().empty());
    EXPECT_EQ(mine->pickupsSpawned.size(), 20u);  // the destroyed coin left the list
}

TEST_F(StationsMoneyTest, LockedProducesNothingAndTheFirstCoinComesOneTickAfterUnlock) {
    LoopingPoi* mine = LaunchMine({1, 2, 2, 1, 1, 1}, 20, 1.0f);
    mine->LockPoi();
    StepSeconds(3);
    EXPECT_EQ(mine->FilledSlots(), 0);
    EXPECT_EQ(ListedTasks(), 0);

    mine->UnlockPoi(false);
    StepSeconds(0.9f);
    EXPECT_EQ(mine->FilledSlots(), 0);
    StepSeconds(0.2f);
    EXPECT_EQ(mine->FilledSlots(), 1);
    // A full grid (4 slots, maximum 20) skips the ticks without failing.
    StepSeconds(6);
    EXPECT_EQ(mine->FilledSlots(), 4);
    EXPECT_EQ(ListedTasks(), 1);
}

TEST_F(StationsMoneyTest, VideoOfferWritesTheSecondAttributeEntryAndGuardsAShortList) {
    LoopingPoi* mine = LaunchMine({1, 1, 1, 1, 1, 1}, 20);
    engine::text::LogCapture log;

    mine->upgradeAdAttributeDatas = {AttributeData{"goldMineAd", "0", {}}};
    mine->SaveCurrentADtoPlayerProfile();
    EXPECT_TRUE(log.Contains(LoopingPoi::kSaveAdLog));
    EXPECT_TRUE(log.Contains("the second one is missing"));
    EXPECT_TRUE(profile_->player.attributes.values.empty());

    mine->upgradeAdAttributeDatas = {AttributeData{"goldMineAd", "0", {}},
                                     AttributeData{"goldMineAd", "2", {}}};
    mine->SaveCurrentADtoPlayerProfile();
    EXPECT_EQ(profile_->GetAttributesAttributeDataByKey("goldMineAd")->value, "2");

    // Saved: a new launch on the same store reads it back.
    Relaunch({});
    Step();
    EXPECT_EQ(PlayerProfile::Instance()->GetAttributesAttributeDataByKey("goldMineAd")->value, "2");
}

// A station kind takes the place of the station template's plain PoiBase ("as"): one component, of the
// kind, holding the template's values under the scene's own.
TEST_F(StationsMoneyTest, TheSceneMakesTheTemplatesStationAKind) {
    Launch({});
    engine::JsonSceneLoader loader(SourceDir() / "assets");
    engine::Scene& scene = engine_->ResetActiveScene("Island");
    ASSERT_TRUE(BuildSceneText(scene, loader, "Island", R"({"name": "Island", "objects": [
      {"template": "Station", "name": "GoldMine", "overrides": [
        {"type": "PoiBase", "as": "LoopingPoi", "fields": {"uniquePoiId": "GoldMine", "gridSizeY": 3, "eachXGive": 2}},
        {"type": "LoopingPoi", "fields": {"maxSpawnCount": 7}}]}]})"));
    engine::GameObject* root = scene.Find("GoldMine");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->GetComponents<PoiBase>().size(), 1u);
    auto* mine = dynamic_cast<LoopingPoi*>(root->GetComponent<PoiBase>());
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->uniquePoiId, "GoldMine");
    EXPECT_EQ(mine->gridSizeY, 3);
    EXPECT_FLOAT_EQ(mine->eachXGive, 2.0f);
    EXPECT_EQ(mine->maxSpawnCount, 7);
    // The template's own values and references.
    EXPECT_TRUE(mine->isUnlockableByCash);
    EXPECT_EQ(mine->depositToUnlock, 100);
    ASSERT_TRUE(mine->poiCanvas);
    EXPECT_EQ(&mine->poiCanvas->gameObject(), scene.Find("GoldMine/Canvas"));
}

}  // namespace
}  // namespace tavrin::test
