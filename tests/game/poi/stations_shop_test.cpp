// The upgrade shop on a stepped engine: the camera follow it zooms, the re-entry guard, what closing
// restores, and the rows it builds from the game's own row template.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "engine/ui/button.h"
#include "game/core/camera_follow.h"
#include "game/poi/donut_shop_poi.h"
#include "game/poi/enter_shop_poi.h"
#include "game/progression/upgrade_database.h"
#include "game/ui/upgrade_item_panel.h"
#include "tests/game/poi/poi_fixture.h"

namespace tavrin::test {
namespace {

// Allowed error per axis. The follow moves by a fraction of the remaining way per step, so
// positions approach their goal without landing on it exactly.
constexpr float kTolerance = 1e-4f;

// Compares axis by axis with EXPECT, so one call can report all three axes. A failure is reported
// at these lines and not at the caller's.
void ExpectNear(engine::Vector3 actual, engine::Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

class StationsShopTest : public PoiTest {
  protected:
    // The start values differ from the shop's own {0, 5, -7} and {0, -1, 0} in y and z, so neither
    // the zoom nor the return can pass without the camera really changing.
    static inline const engine::Vector3 kStartOffset{0, 13, -10.5f};
    static inline const engine::Vector3 kStartLook{0, 0.5f, 1.8f};

    void SetUp() override {
        PoiTest::SetUp();
        RegisterStationSceneComponents();
        RegisterStationComponents();
    }

    // A launch with the camera following the hero and one unlocked shop at (5, 0, 5).
    EnterShopPoi* LaunchShop(engine::Vector3 scale = {1, 1, 1}) {
        // Launch comes first because the scene, the hero and the manager used below belong to it.
        // Everything is then wired before the single Step at the end, so the shop finds its camera
        // and references in place when it first runs.
        Launch({});
        auto& scene = engine_->activeScene();
        engine::GameObject* cameraObject = scene.CreateObject("MainCamera");
        camera_ = cameraObject->AddComponent<CameraFollow>();
        camera_->target = engine::Ref<engine::GameObject>(heroObject_);
        camera_->offset = kStartOffset;
        camera_->offsetOfTarget = kStartLook;

        engine::GameObject* root = scene.CreateObject("Armory");
        root->transform().SetPosition({5, 0, 5});
        root->transform().SetLocalScale(scale);
        root->AddComponent<engine::BoxCollider>()->isTrigger = true;
        auto* shop = root->AddComponent<EnterShopPoi>();
        shop->uniquePoiId = "Armory";
        shop->poiType = PoiType::EnterShop;
        shop->isUnlockableByCash = false;
        shop->cameraTargetOffset = {0, 5, -7};
        shop->cameraTargetOffsetOfTarget = {0, -1, 0};
        // The camera's target is the shop itself, so the zoomed view is the shop's position plus
        // cameraTargetOffset.
        shop->cameraTargetForThisPoi = engine::Ref<engine::GameObject>(root);
        shopCanvas_ = scene.CreateObject("ShopView");
        // Starts hidden, so a visible canvas after EnterShop can only come from the opening.
        shopCanvas_->SetActive(false);
        shop->shopCanvas = engine::Ref<engine::GameObject>(shopCanvas_);
        taskMessage_ = scene.CreateObject("Hint", root);
        shop->taskMessage = engine::Ref<engine::GameObject>(taskMessage_);
        // The shop is listed with the manager by hand; the scale test later hides it through
        // TogglePoi by its type.
        manager_->poiBases = {engine::Ref<PoiBase>(shop)};
        Step();
        return shop;
    }

    // Set by LaunchShop and replaced on each call. They stay null in a test that launches without
    // it.
    CameraFollow* camera_ = nullptr;
    engine::GameObject* shopCanvas_ = nullptr;
    engine::GameObject* taskMessage_ = nullptr;
};

TEST_F(StationsShopTest, OpeningZoomsOntoTheShopAndClosingRestoresEverything) {
    EnterShopPoi* shop = LaunchShop();
    EXPECT_EQ(camera_, CameraFollow::Find());
    // The fixture never assigns cf: the shop has picked up the scene's camera by itself during the
    // first Step.
    EXPECT_EQ(shop->cf.Get(), camera_);

    shop->EnterShop();
    EXPECT_TRUE(shop->isShopOpen());
    EXPECT_FALSE(hero_->isControllable);
    EXPECT_TRUE(shopCanvas_->activeSelf());
    EXPECT_FALSE(taskMessage_->activeSelf());
    EXPECT_EQ(camera_->target.Get(), &shop->gameObject());
    ExpectNear(shop->cameraStartingOffset, kStartOffset);
    // 0.3 s is enough for the zoom to finish in either direction; the offsets are compared with
    // their end values and not with a point on the way.
    StepSeconds(0.3f);
    ExpectNear(camera_->offset, {0, 5, -7});
    ExpectNear(camera_->offsetOfTarget, {0, -1, 0});

    // A second EnterShop while open (a stray task completion) must not save the zoomed offsets as the
    // ones to return to.
    engine::text::LogCapture log;
    shop->EnterShop();
    EXPECT_TRUE(log.Contains(EnterShopPoi::kReEnterLog));
    // The camera stands at {0, 5, -7} by now. Saving again would store that, and ExitShop would
    // then leave the view zoomed in.
    ExpectNear(shop->cameraStartingOffset, kStartOffset);
    ExpectNear(shop->cameraStartingOffsetOfTarget, kStartLook);

    shop->ExitShop();
    EXPECT_FALSE(shop->isShopOpen());
    EXPECT_TRUE(hero_->isControllable);
    EXPECT_FALSE(shopCanvas_->activeSelf());
    EXPECT_TRUE(taskMessage_->activeSelf());
    EXPECT_EQ(camera_->target.Get(), heroObject_);
    StepSeconds(0.3f);
    ExpectNear(camera_->offset, kStartOffset);
    ExpectNear(camera_->offsetOfTarget, kStartLook);
    // The camera settles at its place behind the hero again.
    StepSeconds(3.0f);
    // The offsets are back sooner, but the position trails them by a fraction per step, hence the
    // longer wait before this check.
    ExpectNear(camera_->transform().position(), heroObject_->transform().position() + kStartOffset);

    // Closing a closed shop does nothing.
    hero_->isControllable = false;
    // A real close sets isControllable to true, so the flag staying false shows that a closed shop
    // returns before touching the hero.
    shop->ExitShop();
    EXPECT_FALSE(hero_->isControllable);
}

TEST_F(StationsShopTest, ClosingKeepsTheShopsAuthoredScale) {
    // A scale other than 1 is needed here: with {1, 1, 1} a close that simply reset the scale
    // would pass too.
    EnterShopPoi* shop = LaunchShop({2, 2, 2});
    shop->EnterShop();
    shop->ExitShop();
    EXPECT_EQ(shop->transform().localScale(), (engine::Vector3{2, 2, 2}));
    // A shop the game manager had hidden is shown at scale 1, as the manager shows every station.
    manager_->TogglePoi(PoiType::EnterShop, false);
    shop->EnterShop();
    shop->ExitShop();
    EXPECT_EQ(shop->transform().localScale(), (engine::Vector3{1, 1, 1}));
}

TEST_F(StationsShopTest, TaskCompletionOpensTheShopAndTheDonutShopOnlyLogs) {
    EnterShopPoi* shop = LaunchShop();
    GameTask task;
    // The operation is run by name with a default task, so opening the shop needs nothing from the
    // task's contents.
    shop->InvokeTaskOperation("OnCompleteTask", task);
    EXPECT_TRUE(shop->isShopOpen());

    auto* donut = engine_->activeScene().CreateObject("Donut")->AddComponent<DonutShopPoi>();
    engine::text::LogCapture log;
    donut->InvokeTaskOperation("OnCompleteTask", task);
    EXPECT_TRUE(log.Contains("OnCompleteTask POI: Donut"));
    EXPECT_TRUE(log.Contains(DonutShopPoi::kCompleteLog));
}

TEST_F(StationsShopTest, TutorialLeavesOnlyTheNamedRowTappable) {
    EnterShopPoi* shop = LaunchShop();
    auto& scene = engine_->activeScene();
    struct Row {
        const char* id;
        bool tappable;
    };
    std::vector<std::pair<Row, UpgradeItemPanel*>> rows;
    for (const Row& row :
         {Row{"damage", true}, Row{"movementSpeedIncrease", false}, Row{"playerMaxHealth", false}}) {
        // The rows stand at the scene's root and nothing links them to the shop, so
        // ActivateOneShopItemForTutorial has to find the panels in the scene by itself.
        engine::GameObject* object = scene.CreateObject(row.id);
        auto* panel = object->AddComponent<UpgradeItemPanel>();
        panel->button = engine::Ref<engine::ui::Button>(
            scene.CreateObject("Buy", object)->AddComponent<engine::ui::Button>());
        panel->rvButton = engine::Ref<engine::ui::Button>(
            scene.CreateObject("Video", object)->AddComponent<engine::ui::Button>());
        panel->ReferenceUpgradeItem = std::make_shared<UpgradeItem>();
        panel->ReferenceUpgradeItem->shopItemId = row.id;
        rows.emplace_back(row, panel);
    }
    // Lets the new panels start before the tutorial call sets their buttons.
    Step();
    shop->ActivateOneShopItemForTutorial("damage");
    for (const auto& [row, panel] : rows) {
        EXPECT_EQ(panel->button->interactable, row.tappable) << row.id;
        EXPECT_EQ(panel->rvButton->interactable, row.tappable) << row.id;
    }
}

// The camera follow's step, as the table of smoothing values says: a fraction of the remaining way per
// physics step, whatever the step length; 1 and above snap.
TEST_F(StationsShopTest, CameraFollowCoversItsFractionOfTheWayPerStep) {
    struct Case {
        float smoothSpeed;
        float fraction;
    };
    // The last two cases cover the limits: 3 acts like 1 and does not overshoot, and -1 acts like
    // 0 and does not move the camera away.
    for (const Case& c :
         {Case{0.125f, 0.125f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f}, Case{-1, 0}}) {
        LaunchShop();
        camera_->smoothSpeed = c.smoothSpeed;
        camera_->transform().SetPosition({0, 0, 0});
        heroObject_->transform().SetPosition({8, 0, 0});
        camera_->offset = {0, 16, 0};
        // Called directly for exactly one follow step. From the origin towards {8, 16, 0}, a speed
        // of 0.125 must give {1, 2, 0}.
        camera_->Step();
        const engine::Vector3 goal{8, 16, 0};
        ExpectNear(camera_->transform().position(), goal * c.fraction);
    }
}

TEST_F(StationsShopTest, CameraFollowLeavesItsParentAndGoesWithIt) {
    Launch({});
    auto& scene = engine_->activeScene();
    engine::GameObject* owner = scene.CreateObject("Carrier");
    owner->transform().SetPosition({3, 0, 0});
    engine::GameObject* cameraObject = scene.CreateObject("Cam", owner);
    cameraObject->transform().SetLocalPosition({0, 10, -5});
    auto* follow = cameraObject->AddComponent<CameraFollow>();
    follow->target = engine::Ref<engine::GameObject>(owner);
    Step();
    // The camera has left its parent after the first step. Had it stayed a child, the half turn
    // below would carry it from {3, 10, -5} to {3, 10, 5}.
    EXPECT_EQ(cameraObject->parent(), nullptr);
    EXPECT_EQ(manager_->cameraFollow.Get(), follow);
    // Turning the hero (as the shop does) does not swing the camera round.
    owner->transform().SetEulerAngles({0, 180, 0});
    Step(10);
    ExpectNear(cameraObject->transform().position(), engine::Vector3{3, 0, 0} + follow->offset);

    engine::Ref<engine::GameObject> cameraRef(cameraObject);
    scene.Destroy(owner);
    Step(2);
    // The camera is no longer a child, so the scene's own destroy of children would miss it; it
    // still has to go with its former owner.
    EXPECT_FALSE(cameraRef);
}

}  // namespace
}  // namespace tavrin::test
