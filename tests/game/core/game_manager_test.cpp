// The game manager on real area scenes: the initialisation the profile's game start ends with, spawning on
// land and at sea, death and resurrection, the area-start analytics, scene changes and the pause hook.
#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/tween.h"
#include "engine/graphics/projector.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/core/time_manager.h"
#include "game/persistence/data_manager.h"
#include "game/poi/poi_base.h"
#include "game/progression/player_record.h"
#include "manager_fixture.h"

namespace tavrin::test {
namespace {

// Stands in for the transition station: the spots an arriving hero is placed at.
class ArrivalStub : public engine::Component, public PlayerArrivalPoint {
    ENGINE_COMPONENT(ArrivalStub)
  public:
    // Either may stay empty; its getter then returns null, which stands for a station without that
    // spot.
    engine::Ref<engine::GameObject> firstLoad;
    engine::Ref<engine::GameObject> transitionDone;
    engine::GameObject* placePlayerHereForTheFirstLoadOfSceneObject() const override {
        return firstLoad.Get();
    }
    engine::GameObject* placePlayerAtTransitionDoneObject() const override { return transitionDone.Get(); }
};

// Stands in for the boss chest station.
class BossChestStub : public engine::Component, public BossChestStation {
    ENGINE_COMPONENT(BossChestStub)
};

// Returns the index of the first line containing the text, or lines.size() when there is none. A
// missing line therefore sorts after every real one, so a comparison of two indexes proves nothing
// unless the later one is also checked against the size.
size_t IndexOf(const std::vector<std::string>& lines, std::string_view text) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
}

TEST_F(ManagerTest, TheProfilesGameStartEndsWithTheSceneInitialisation) {
    // A tween of the previous scene, and the game clock's own timer that must survive the clean-up.
    bool staleTweenRan = false;
    // Scheduled before the area is built, so it plays the part of a leftover that the scene's
    // start has to kill.
    engine_->tweens().DelayedCall(0.5f, [&] { staleTweenRan = true; });
    TimeManager* clock = nullptr;
    int revealed = 0;
    TavrinGameManager::Hooks().revealSceneFromClouds = [&] { ++revealed; };

    const AreaScene area =
        BuildArea(Area::Area2, true, {2, 0, 3}, [&](engine::Scene& scene, TavrinGameManager& gm) {
            // Set while the scene is being built, so the start finds it and has to pass it on to
            // the engine's time scale, checked below.
            gm.globalTimescale = 0.5f;
            clock = scene.CreateObject("TimeManager")->AddComponent<TimeManager>();
            engine::GameObject* chest = scene.CreateObject("BossChest");
            chest->AddComponent<BossChestStub>();
            engine::GameObject* marker = scene.CreateObject("RangeMarker");
            marker->AddComponent<engine::Projector>();
        });
    TavrinGameManager* gm = area.manager;

    // Order: the profile's start, the clock, then the manager's steps.
    const std::vector<std::string> lines = log_.Lines();
    // The four comparisons form one chain, hello < npc < mission < lines.size(). Because a missing
    // line yields the size, the last link also proves that the two manager steps were logged at
    // all.
    const size_t hello = IndexOf(lines, PlayerProfile::kHelloLog);
    const size_t npc = IndexOf(lines, "NPCManager.Init skipped");
    const size_t mission = IndexOf(lines, "MissionManager.InitDelayed skipped");
    ASSERT_LT(hello, lines.size());
    EXPECT_LT(hello, npc);
    EXPECT_LT(npc, mission);
    EXPECT_LT(mission, lines.size());
    EXPECT_EQ(revealed, 1);

    EXPECT_FLOAT_EQ(engine_->time().scale, 0.5f);
    ASSERT_NE(gm->pc.Get(), nullptr);
    // On land pc and pcBase name the same hero and pcBoat stays empty; at sea pcBoat and pcBase
    // are the pair and pc is empty.
    EXPECT_EQ(gm->pcBase.Get(), gm->pc.Get());
    EXPECT_EQ(gm->pcBoat.Get(), nullptr);
    EXPECT_EQ(Controllers().size(), 1u);
    EXPECT_EQ(gm->pc->transform().position(), (engine::Vector3{2, 0, 3}));
    EXPECT_EQ(TavrinGameManager::Instance(), gm);
    EXPECT_EQ(FindActiveAreaSource(), gm);

    // The boss chest is remembered and hidden; range markers are hidden.
    ASSERT_NE(gm->chestPoiForBoss.Get(), nullptr);
    EXPECT_FALSE(gm->chestPoiForBoss->gameObject().activeSelf());
    EXPECT_FALSE(engine_->activeScene().Find("RangeMarker")->activeSelf());

    // The last visited area is stored at once.
    const LoadResult<Player> stored = DataManager::LoadData<Player>("playerProfile");
    // Read back from the store, not from the live profile, so an area that was only kept in memory
    // would fail here.
    ASSERT_EQ(stored.status, LoadStatus::Ok);
    EXPECT_EQ(stored.value.lastVisitedArea, Area::Area2);

    Run(1.0);
    EXPECT_FALSE(staleTweenRan);
    ASSERT_NE(clock, nullptr);
    // Killing tweens must not reach named timers: the clock's tick is still pending after the
    // clean-up that silenced the delayed call.
    EXPECT_TRUE(clock->IsInvoking(TimeManager::kTickTimerName));
}

// The hero first appears where the template puts him and a delayed step then moves him, so each
// case checks his position twice. The table covers the order of preference between the two spots
// and the fallback when both are empty.
TEST_F(ManagerTest, AFirstSpawnMovesToTheArrivalPointAfterAHundredthOfASecond) {
    struct Case {
        bool firstLoadSpot;
        bool doneSpot;
        engine::Vector3 expected;
    };
    const Case cases[] = {
        {true, true, {10, 0, 10}},  // the first-load spot wins
        {false, true, {-5, 0, 7}},  // else the transition-done spot
        {false, false, {2, 0, 3}},  // neither: where the template appeared
    };
    for (const Case& c : cases) {
        // Each case needs a scene of its own; otherwise the previous manager, hero and arrival
        // station would still be there.
        engine_->ResetActiveScene();
        const AreaScene area =
            BuildArea(Area::Area1, true, {2, 0, 3}, [&](engine::Scene& scene, TavrinGameManager&) {
                // The station exists in all three cases. The last one therefore tests a station
                // whose spots are both empty, not a scene without a station.
                auto* arrival = scene.CreateObject("TransitionPoi")->AddComponent<ArrivalStub>();
                engine::GameObject* first = scene.CreateObject("FirstLoad");
                first->transform().SetPosition({10, 0, 10});
                engine::GameObject* done = scene.CreateObject("Done");
                done->transform().SetPosition({-5, 0, 7});
                if (c.firstLoadSpot) arrival->firstLoad = first;
                if (c.doneSpot) arrival->transitionDone = done;
            });
        PlayerController* player = area.manager->pc.Get();
        ASSERT_NE(player, nullptr);
        // No frame has run yet, so the move is still due.
        EXPECT_EQ(player->transform().position(), (engine::Vector3{2, 0, 3}));
        engine_->RunFrames(2);
        EXPECT_EQ(player->transform().position(), c.expected) << c.firstLoadSpot << c.doneSpot;
    }
}

// Two scenes are needed: a land area first, to give the profile a last visited area, then the sea,
// which looks its spawn point up by that area. The second half sinks the ship and brings a new
// one.
TEST_F(ManagerTest, OnTheOpenSeaTheShipAppearsAfterSixTenthsAtTheLinkedSpawnPoint) {
    // The profile last saw the second island; the open sea is never recorded.
    engine::Vector3 spawnFor2{40, 0, -10};
    engine::GameObject* spot = nullptr;
    // Starts as an area the test does not expect, so a hook that is never called cannot pass the
    // later check for Area2.
    Area askedFor = Area::Area11;
    // Captures by reference because spot is still null here; it is filled in when the sea scene is
    // built, before the hook is asked.
    TavrinGameManager::Hooks().shipSpawnPoint = [&](Area last) {
        askedFor = last;
        return spot;
    };
    engine::GameObject* cameraTarget = nullptr;
    TavrinGameManager::Hooks().setCameraTarget = [&](engine::GameObject& target) { cameraTarget = &target; };
    BuildArea(Area::Area2, true);
    engine_->ResetActiveScene();
    const AreaScene sea =
        BuildArea(Area::OpenSeaWater, false, {0, 0, 0}, [&](engine::Scene& scene, TavrinGameManager&) {
            spot = scene.CreateObject("SpawnFromArea2");
            spot->transform().SetPosition(spawnFor2);
        });
    // The initialisation is called by hand, so the waits below count from this line.
    sea.manager->InitializeGame();
    // Starting at sea must leave the recorded island alone, since the spawn point is chosen from
    // it.
    EXPECT_EQ(PlayerProfile::Instance()->player.lastVisitedArea, Area::Area2);
    EXPECT_EQ(sea.manager->transitionPoi.Get(), nullptr);

    // The two runs bracket the delay: nothing at 0.55 s, a ship at 0.65 s.
    Run(0.55);
    EXPECT_EQ(sea.manager->pcBase.Get(), nullptr);
    Run(0.1);
    PlayerControllerBase* ship = sea.manager->pcBoat.Get();
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(sea.manager->pcBase.Get(), ship);
    EXPECT_EQ(sea.manager->pc.Get(), nullptr);
    EXPECT_EQ(askedFor, Area::Area2);
    EXPECT_EQ(ship->transform().position(), spawnFor2);
    EXPECT_EQ(ship->transform().localScale(), (engine::Vector3{1, 1, 1}));
    EXPECT_EQ(cameraTarget, &ship->gameObject());

    // Sinking and resurrection: the sunk ship goes at once, the new one comes 0.1 s later where it sank.
    ship->transform().SetPosition({5, 0, 5});
    sea.manager->OnPlayerDied();
    // The position is taken at the moment of death. The ship sinks afterwards, so a later reading
    // would bring the new one up under water.
    EXPECT_EQ(sea.manager->deathPos, (engine::Vector3{5, 0, 5}));
    Run(1.0);
    EXPECT_LT(ship->transform().position().y, -5.0f);  // going down under "SinkingPlayerShip"
    sea.manager->ResurrectPlayer();
    sea.manager->ResurrectPlayer();  // the reward fired twice
    // Long enough for the 0.1 s delay of both requests, so a second ship would already be counted
    // below.
    Run(0.2);
    std::vector<PlayerController*> ships = Controllers();
    ASSERT_EQ(ships.size(), 1u);
    // Only the addresses are compared; the old ship has been removed and its pointer must not be
    // followed any more.
    EXPECT_NE(ships.front(), ship);
    EXPECT_EQ(sea.manager->pcBase.Get(), ships.front());
    // Height 0 again, although the old ship was below -5 when the resurrection was asked for: the
    // stored death position counts, not where the wreck had got to.
    EXPECT_EQ(ships.front()->transform().position(), (engine::Vector3{5, 0, 5}));
}

// Follows one hero through death, a repeated death report, input while dead and resurrection. The
// steps build on each other, so their order matters: the second half needs the body and the death
// position left by the first.
TEST_F(ManagerTest, DeathRagdollsTheHeroAndResurrectionBringsAFreshOneWhereHeFell) {
    std::vector<int32_t> views;
    TavrinGameManager::Hooks().showCanvasView = [&](int32_t view) { views.push_back(view); };
    const AreaScene area = BuildArea(Area::Area1);
    TavrinGameManager* gm = area.manager;
    Run(0.1);
    PlayerController* first = gm->pc.Get();
    ASSERT_NE(first, nullptr);
    first->transform().SetPosition({7, 0, -4});
    Run(0.05);

    gm->OnPlayerDied();
    EXPECT_EQ(gm->deathPos, (engine::Vector3{7, 0, -4}));
    EXPECT_TRUE(first->IsDead());
    EXPECT_FALSE(first->isControllable);
    // Controller, collider and animator are all off, which leaves the body to the ragdoll bones
    // checked next.
    EXPECT_FALSE(first->enabled());
    EXPECT_FALSE(first->gameObject().GetComponent<engine::Collider>()->enabled());
    EXPECT_FALSE(first->animationPlayer->enabled());
    engine::Rigidbody* bone = first->ragdollRigidbodies.at(0).Get();
    ASSERT_NE(bone, nullptr);
    // A kinematic bone would ignore gravity and forces, so both this and useGravity have to change
    // for the body to fall.
    EXPECT_FALSE(bone->isKinematic);
    EXPECT_TRUE(bone->useGravity);
    EXPECT_FLOAT_EQ(bone->mass, 150.0f);
    EXPECT_EQ(bone->gameObject().layer(), kRagdollLayer);
    EXPECT_EQ(views, (std::vector<int32_t>{TavrinGameManager::kDeathView}));
    EXPECT_DOUBLE_EQ(area.profile->StatisticValue(profile_keys::kStatTotalDied), 1.0);

    // A second death report for the same death counts nothing.
    gm->OnPlayerDied();
    // Still 1, not 2: the first report has already marked the hero dead.
    EXPECT_DOUBLE_EQ(area.profile->StatisticValue(profile_keys::kStatTotalDied), 1.0);

    // Steering a dead hero moves nothing.
    input_->FeedStick({1, 0});
    Run(0.3);
    EXPECT_EQ(first->transform().position(), (engine::Vector3{7, 0, -4}));
    // The stick is released before the resurrection; otherwise the new hero would walk off and the
    // exact position checks below would fail.
    input_->FeedStick({0, 0});
    Run(0.05);

    gm->ResurrectPlayer();
    EXPECT_TRUE(log_.Contains(TavrinGameManager::kResurrectLog));
    // Read without running a frame: on land the new hero is there when the call returns, while a
    // new ship takes 0.1 s.
    PlayerController* second = gm->pc.Get();
    ASSERT_NE(second, nullptr);
    // The dead hero is replaced, not healed, so pointers to the old controller go stale and have
    // to be taken again from pc or pcBase.
    EXPECT_NE(second, first);
    EXPECT_EQ(gm->pcBase.Get(), second);
    EXPECT_EQ(second->transform().position(), (engine::Vector3{7, 0, -4}));
    EXPECT_TRUE(second->isControllable);
    EXPECT_FALSE(second->IsDead());
    EXPECT_EQ(views.back(), TavrinGameManager::kGameplayView);

    // A living hero is not resurrected again (the reward fired twice).
    log_.Mark();
    gm->ResurrectPlayer();
    // The mark hides the line of the first resurrection; without it this check would find that
    // one.
    EXPECT_FALSE(log_.Contains(TavrinGameManager::kResurrectLog));
    Run(0.1);
    // One controller means that the body of the first hero is gone as well.
    EXPECT_EQ(Controllers().size(), 1u);
    EXPECT_EQ(gm->pc.Get(), second);
    // The resurrected hero stays at the death position (no arrival placement on a respawn).
    EXPECT_EQ(second->transform().position(), (engine::Vector3{7, 0, -4}));
}

// Plays the same area twice over one store. The unique hook must hear of it once and the counting
// hook twice.
TEST_F(ManagerTest, TheAreaStartIsLoggedOncePerInstallationAndCountedOnEveryStart) {
    std::vector<std::string> unique;
    std::vector<std::string> counted;
    TavrinGameManager::Hooks().logLevelStartEvent = [&](const std::string& a) { unique.push_back(a); };
    TavrinGameManager::Hooks().logNonUniqueLevelStartEventCount = [&](const std::string& a) {
        counted.push_back(a);
    };
    for (int launch = 0; launch < 2; ++launch) {
        // Only the scene is replaced. The preferences stay, and they carry the memory of the first
        // start into the second round.
        engine_->ResetActiveScene();
        BuildArea(Area::Area3, true, {0, 0, 0}, [](engine::Scene& scene, TavrinGameManager&) {
            // The analytics step needs a clock in the scene; the next test shows that it only logs
            // a message without one.
            scene.CreateObject("TimeManager")->AddComponent<TimeManager>();
        });
        Run(1.9);
        // The first round expects 0 calls so far, the second 1, the call left over from the first
        // round.
        EXPECT_EQ(counted.size(), static_cast<size_t>(launch)) << "before 2 s";
        // Brings the round to 2.1 s, just past the 2 s delay.
        Run(0.2);
    }
    EXPECT_EQ(unique, (std::vector<std::string>{"Area3"}));
    EXPECT_EQ(counted, (std::vector<std::string>{"Area3", "Area3"}));
    EXPECT_TRUE(prefs_->HasKey("GA_EVENT_STARTTIME_Area3"));
    // The default of -1 tells a missing value from a stored 0, which is allowed.
    EXPECT_GE(prefs_->GetInt("GA_EVENT_STARTTIME_Area3", -1), 0);
}

TEST_F(ManagerTest, WithoutServicesOrTimeManagerTheAnalyticsStepOnlyLogs) {
    const AreaScene area = BuildArea(Area::Area1);
    (void)area;
    // Runs past the 2 s after which the area start is reported, so the missing key is not just a
    // step that has yet to come.
    Run(2.2);
    EXPECT_FALSE(prefs_->HasKey("GA_EVENT_STARTTIME_Area1"));
    EXPECT_TRUE(log_.Contains("no services manager; the area start is not logged"));
}

// The load has two halves: the next scene is fetched in the background, then held until
// goToNextScene is set. The test stops in between to show that the old scene stays active.
TEST_F(ManagerTest, TheBackgroundLoadWaitsForGoToNextSceneAndIgnoresASecondStart) {
    WriteAsset("scenes/build.json", R"({ "scenes": ["Start", "Next", "Other"] })");
    WriteAsset("scenes/Start.json", R"({ "objects": [ { "name": "GameManager", "components": [
        { "type": "TavrinGameManager", "fields": {
            "activeArea": 4, "playerTemplate": "Player", "globalTimescale": 0.75 } } ] } ] })");
    WriteAsset("scenes/Next.json", R"({ "objects": [ { "name": "Arrived" } ] })");
    WriteAsset("scenes/Other.json", R"({ "objects": [ { "name": "Wrong" } ] })");
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow("Start", &error)) << error;
    TavrinGameManager* gm = TavrinGameManager::Instance();
    ASSERT_NE(gm, nullptr);
    // The 4 in the scene file is read as Area::Port, so renumbering the areas would change what
    // stored scenes mean.
    EXPECT_EQ(gm->activeArea, Area::Port);
    EXPECT_FLOAT_EQ(gm->globalTimescale, 0.75f);

    // The first request wins. The second is refused although the load itself has not begun, so the
    // guard must be set by the call and not by the running load.
    gm->LoadYourAsyncScene("Next");
    gm->LoadYourAsyncScene("Other");
    EXPECT_TRUE(log_.Contains("\"Other\" is ignored"));
    EXPECT_EQ(gm->asyncLoad(), nullptr);  // it starts in the next frame
    // Waits at most 120 frames. The null check comes first because there is no load to ask before
    // the next frame.
    for (int i = 0; i < 120 && !(gm->asyncLoad() && gm->asyncLoad()->progress >= 0.9f); ++i)
        engine_->RunFrames(1);
    ASSERT_NE(gm->asyncLoad(), nullptr);
    EXPECT_EQ(log_.Count("Pro :"), 1u);
    // A whole second more without the flag: a load that activated itself would have left Start by
    // now.
    Run(1.0);
    EXPECT_EQ(engine_->activeScene().name(), "Start");
    EXPECT_FALSE(gm->gg);

    gm->goToNextScene = true;
    Run(0.2);
    EXPECT_EQ(engine_->activeScene().name(), "Next");
    EXPECT_NE(engine_->activeScene().Find("Arrived"), nullptr);
    // The manager went with its scene, and Next has none, so the instance must be cleared and not
    // point at a destroyed object.
    EXPECT_EQ(TavrinGameManager::Instance(), nullptr);
}

TEST_F(ManagerTest, LoadSceneCleanlyKillsTweensAndReplacesTheScene) {
    WriteAsset("scenes/build.json", R"({ "scenes": ["HcGame_Port"] })");
    WriteAsset("scenes/HcGame_Port.json", R"({ "objects": [ { "name": "Port" } ] })");
    const AreaScene area = BuildArea(Area::Area1, false);
    bool ran = false;
    // Due after 0.2 s, while the run below lasts 0.5 s, so a tween that outlived the scene change
    // would set the flag.
    engine_->tweens().DelayedCall(0.2f, [&] { ran = true; });
    area.manager->LoadSceneCleanly("HcGame_Port");
    EXPECT_TRUE(log_.Contains(
        "<color=yellow> Loading scene: HcGame_Port </color> [Please use this method to load scenes]"));
    Run(0.5);
    EXPECT_FALSE(ran);
    EXPECT_EQ(engine_->activeScene().name(), "HcGame_Port");
}

TEST_F(ManagerTest, ApplicationPauseRemembersTheSceneOnlyWithAManager) {
    // Without a manager the pause is still logged, but no scene name is stored.
    TavrinGameManager::ApplicationPause(true);
    EXPECT_FALSE(prefs_->HasKey(TavrinGameManager::kLastSceneKey));
    EXPECT_TRUE(log_.Contains("Application ending after "));
    engine_->ResetActiveScene("HcGame_LVL1");
    BuildArea(Area::Area1, false);
    // Goes through the engine and not the static method, which also proves that the pause hook is
    // connected.
    engine_->SetApplicationPaused(true);  // as the platform reports it
    EXPECT_EQ(prefs_->GetString(TavrinGameManager::kLastSceneKey), "HcGame_LVL1");
}

// Hiding a station means scale zero and a disabled collider; its object stays active and in place.
// The test checks the collected list first, since both toggles are judged by the stations in it.
TEST_F(ManagerTest, ActiveStationsAreCollectedAndToggledByScaleAndCollider) {
    std::vector<PoiBase*> made;
    const AreaScene area =
        BuildArea(Area::Area1, true, {0, 0, 0}, [&](engine::Scene& scene, TavrinGameManager&) {
            const PoiType types[] = {PoiType::Looping, PoiType::EnterShop, PoiType::EnterShop,
                                     PoiType::Transition};
            for (size_t i = 0; i < 4; ++i) {
                engine::GameObject* object = scene.CreateObject("Poi" + std::to_string(i));
                object->transform().SetPosition({static_cast<float>(i) * 20.0f, 0, 40});
                object->AddComponent<engine::BoxCollider>()->isTrigger = true;
                PoiBase* poi = object->AddComponent<PoiBase>();
                poi->uniquePoiId = "poi" + std::to_string(i);
                poi->poiType = types[i];
                made.push_back(poi);
            }
            // An unusual scale, to show that switching a station back on sets (1, 1, 1) and does
            // not restore what was there.
            made[0]->transform().SetLocalScale({2, 2, 2});
            made[3]->gameObject().SetActive(false);  // inactive: not collected
        });
    TavrinGameManager* gm = area.manager;
    // Four stations are made and the inactive one is left out, which leaves three, in the order
    // they were created.
    ASSERT_EQ(gm->poiBases.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gm->poiBases[i].Get(), made[i]);

    auto hidden = [](PoiBase* poi) {
        return poi->transform().localScale() == engine::Vector3{0, 0, 0} &&
               !poi->StationCollider()->enabled();
    };
    auto shown = [](PoiBase* poi) {
        return poi->transform().localScale() == engine::Vector3{1, 1, 1} && poi->StationCollider()->enabled();
    };
    gm->TogglePois(false);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(hidden(made[i])) << i;
    EXPECT_EQ(made[0]->transform().position(), (engine::Vector3{0, 0, 40}));  // left in place
    gm->TogglePois(true);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(shown(made[i])) << i;  // (1, 1, 1) whatever it was before

    // Two stations share this type, but only the first in the list is hidden: made[1] goes and
    // made[2] stays. Code that wants every station of a type switched cannot rely on this call.
    gm->TogglePoi(PoiType::EnterShop, false);
    EXPECT_TRUE(shown(made[0]));
    EXPECT_TRUE(hidden(made[1]));
    EXPECT_TRUE(shown(made[2]));
    gm->TogglePoi(PoiType::Dungeon, false);  // no such station: nothing happens
    EXPECT_TRUE(shown(made[0]));
    EXPECT_TRUE(shown(made[2]));
    // Finds the same first match again, so off and on act on one and the same station.
    gm->TogglePoi(PoiType::EnterShop, true);
    EXPECT_TRUE(shown(made[1]));
}

// The ids to clear are two strings and a number, so both kinds of id have to be matched.
TEST_F(ManagerTest, ClearTweensKillsTheSharedIdsOnly) {
    engine::TweenScheduler& tweens = engine_->tweens();
    tweens.DelayedCall(5, [] {}).SetId("ShipRotate");
    tweens.DelayedCall(5, [] {}).SetId(777);
    tweens.DelayedCall(5, [] {}).SetId("LevelUpTextAnimateUp");
    tweens.DelayedCall(5, [] {}).SetId("Other");
    const AreaScene area = BuildArea(Area::Area1, false);
    area.manager->ClearTweens();
    EXPECT_FALSE(tweens.IsTweening("ShipRotate"));
    EXPECT_FALSE(tweens.IsTweening(777));
    EXPECT_FALSE(tweens.IsTweening("LevelUpTextAnimateUp"));
    // A tween with any other id must carry on; clearing the whole scheduler would fail here.
    EXPECT_TRUE(tweens.IsTweening("Other"));
}

TEST(FastApproximately, ComparesWithinTheThreshold) {
    struct Case {
        float a, b, threshold;
        bool expected;
    };
    // The limit itself still counts as equal: 0.05 against 0 passes at a threshold of 0.05 and
    // 0.0501 does not. The sign of the difference does not matter, and a threshold of 0 still
    // accepts identical values.
    const Case cases[] = {
        {0.05f, 0.0f, 0.05f, true},   {-0.05f, 0.0f, 0.05f, true}, {0.0501f, 0.0f, 0.05f, false},
        {-0.06f, 0.0f, 0.05f, false}, {1.0f, 1.0f, 0.0f, true},    {2.0f, 1.0f, 0.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TavrinGameManager::FastApproximately(c.a, c.b, c.threshold), c.expected)
            << c.a << " " << c.b;
}

}  // namespace
}  // namespace tavrin::test
