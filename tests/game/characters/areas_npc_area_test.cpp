// Enemy areas: spawning at free points, the refill after the last death, removal of dead characters,
// the boss-ship cooldowns of the open sea and the two triggers, on a headless engine with real physics
// and a real store.
#include <regex>
#include <set>

#include "engine/core/tween.h"
#include "engine/text/log.h"
#include "game/core/time_manager.h"
#include "game/persistence/data_manager.h"
#include "tests/game/characters/areas_fixture.h"

namespace tavrin::test {
namespace {

TEST_F(AreasTest, InitSpawnsEveryRecordAtDistinctFreePointsAndStartsThemWalking) {
    // The manager has to exist before the area, because AddArea already spawns.
    NPCManager* manager = AddManager();
    // Two enemies plus one boss on four points leave exactly one point free for the second Init
    // below.
    NpcArea* area = AddArea({Record(3, 2), Record(5, 1, true)}, 4);

    const auto enemies = Living(*area);
    ASSERT_EQ(enemies.size(), 3u);
    ASSERT_EQ(area->spawnPoints.size(), 4u);
    std::set<engine::GameObject*> points;
    // The level group matches a single digit, which is enough for the levels 3 and 5 used here.
    const std::regex name(R"(NPC (\d+) CharId:npcLevel // Level:(\d) // isBoss:(True|False))");
    for (AreasTestEnemy* e : enemies) {
        // The enemy sits on the "Body" child, so its parent is the copy's root and the parent
        // above that is the spawn point.
        engine::GameObject* copy = e->gameObject().parent();
        ASSERT_TRUE(copy);
        engine::GameObject* point = copy->parent();
        ASSERT_TRUE(point) << "the copy is a child of its spawn point";
        EXPECT_EQ(point->parent(), area->spawnPointParent.Get());
        // A set drops duplicates, so two enemies sharing a point would leave fewer than three
        // entries.
        points.insert(point);
        EXPECT_EQ(copy->transform().position(), point->transform().position());
        std::smatch m;
        ASSERT_TRUE(std::regex_match(copy->name(), m, name)) << copy->name();
        EXPECT_LE(std::stoi(m[1]), 9999);
        EXPECT_EQ(std::stoi(m[2]), e->initLevel);
        EXPECT_EQ(m[3] == "True", e->isBoss);
        EXPECT_EQ(e->initCalls, 1);
        EXPECT_EQ(e->area.Get(), area);
        EXPECT_EQ(e->walks, 1);
        EXPECT_FALSE(e->ship) << "ships only on the open sea";
    }
    EXPECT_EQ(points.size(), 3u) << "one enemy per point";
    EXPECT_FALSE(manager->npcLevels.empty()) << "the table is loaded before the first enemy reads it";

    // Init again (the summon fills its own area): older enemies walk again, new ones take the free point.
    area->spawnDataNpc = {Record(1, 1)};
    // Init adds to the enemies already present: three living plus one new makes four, which uses
    // up the last point.
    area->Init();
    EXPECT_EQ(Living(*area).size(), 4u);
    for (AreasTestEnemy* e : enemies) EXPECT_EQ(e->walks, 2);
}

TEST_F(AreasTest, AnAreaWithTooFewPointsSkipsTheExtraEnemiesWithALogLine) {
    AddManager();
    // The capture must start before AddArea, since the lines are logged while the area spawns.
    engine::text::LogCapture log;
    NpcArea* area = AddArea({Record(1, 5)}, 3);
    EXPECT_EQ(Living(*area).size(), 3u);
    // Five enemies for three points: two find no place, and each of them logs its own line.
    EXPECT_EQ(log.Count("no free spawn point"), 2u);
    // With every point occupied there is nothing to pick, so the answer is null.
    EXPECT_EQ(area->GetRandomPoint(), nullptr);
}

TEST_F(AreasTest, TheLastDeathRefillsOnceAfterRespawnTimeOfGameTime) {
    NPCManager* manager = AddManager();
    NpcArea* area = AddArea({Record(1, 2)}, 2);
    // Setting this after the first spawn is early enough, because the time matters only when the
    // last death starts the refill.
    area->respawnTime = 10;
    auto enemies = Living(*area);
    ASSERT_EQ(enemies.size(), 2u);

    // This only takes the enemy off the area's list. The object itself stays until DespawnNPC
    // removes it, so a test that wants the point free again has to call both.
    area->RemoveNpcOnDeath(enemies[0]);
    EXPECT_FALSE(area->refillPending()) << "one enemy is still alive";
    manager->DespawnNPC(enemies[0], 2);
    area->RemoveNpcOnDeath(enemies[1]);
    // The repeated call and the null below must neither fail nor start another refill; the final
    // 30 seconds would show a second set.
    area->RemoveNpcOnDeath(enemies[1]);  // a second call for the same death
    area->RemoveNpcOnDeath(nullptr);
    EXPECT_TRUE(area->refillPending());
    manager->DespawnNPC(enemies[1], 2);

    engine_->time().scale = 0.5f;  // game time: 10 s take 20 s
    // At half speed 19.5 real seconds are 9.75 game seconds, just short of 10. One more second
    // brings 10.25, and the refill has happened.
    engine_->RunFor(19.5);
    EXPECT_TRUE(Living(*area).empty());
    engine_->RunFor(1.0);
    EXPECT_EQ(Living(*area).size(), 2u) << "refilled into the points the dead freed";
    engine_->RunFor(30.0);
    EXPECT_EQ(Living(*area).size(), 2u) << "no second refill";
}

TEST_F(AreasTest, NoRefillWhenRespawnIsOffOrTheAreaIsDisabled) {
    NPCManager* manager = AddManager();
    NpcArea* off = AddArea({Record(1, 1)}, 1, {50, 0, 0});
    // Switched off after the first spawn, so the single enemy exists but its death starts no
    // timer.
    off->npcsRespawn = false;
    auto* lone = Living(*off)[0];
    off->RemoveNpcOnDeath(lone);
    // A delay of 0 asks for removal without a wait; the character must be gone before the count at
    // the end of the test.
    manager->DespawnNPC(lone, 0);
    EXPECT_FALSE(off->refillPending());

    // Disabled while its refill is pending: the refill is cancelled; enabling spawns once.
    NpcArea* area = AddArea({Record(1, 1)}, 2);
    auto* e = Living(*area)[0];
    area->RemoveNpcOnDeath(e);
    manager->DespawnNPC(e, 0);
    ASSERT_TRUE(area->refillPending());
    engine_->RunFor(1.0);
    area->gameObject().SetActive(false);
    EXPECT_FALSE(area->refillPending());
    engine_->RunFor(1.0);
    // Enabling spawns straight away, without waiting for respawnTime, so one enemy is there before
    // any further frame runs.
    area->gameObject().SetActive(true);
    EXPECT_EQ(Living(*area).size(), 1u);
    engine_->RunFor(20.0);
    EXPECT_EQ(Living(*area).size(), 1u) << "the cancelled refill does not spawn a second set";
    // Destroying the area with a pending refill leaves nothing behind.
    area->RemoveNpcOnDeath(Living(*area)[0]);
    ASSERT_TRUE(area->refillPending());
    scene().Destroy(&area->gameObject());
    engine_->RunFor(20.0);
    // Zero covers two things: no refill ran, and the last dead enemy, which was never handed to
    // the manager, went away with the area because it hung below its spawn point.
    EXPECT_EQ(scene().FindObjectsOfType<AreasTestEnemy>().size(), 0u);
}

// Runs once with the enemy on a child of the copy and once with it on the copy's root, because the
// object to remove is found differently: taking the enemy's parent is right for the first but
// would hit the spawn point in the second.
TEST_F(AreasTest, DespawnCountsAtOnceAndRemovesTheSpawnedCopyLater) {
    for (const char* templateName : {"Enemy", "RootEnemy"}) {
        SCOPED_TRACE(templateName);
        // A fresh scene and a new manager for each pass, so the kill count starts from zero again.
        engine_->ResetActiveScene();
        NPCManager* manager = AddManager(templateName);
        NpcArea* area = AddArea({Record(1, 1)}, 1);
        AreasTestEnemy* e = Living(*area)[0];
        // These references turn false once their object is destroyed, which lets the checks below
        // ask safely whether it still exists.
        engine::Ref<engine::GameObject> point(area->spawnPoints[0].Get());
        engine::Ref<engine::GameObject> character(&e->gameObject());

        area->RemoveNpcOnDeath(e);
        manager->DespawnNPC(e, 2);
        EXPECT_EQ(manager->killedNPCCount, 1) << "counted when handed over, not when removed";
        engine_->RunFor(1.9);
        EXPECT_TRUE(character) << "still there before the delay";
        engine_->time().scale = 0;  // the delay runs in real time
        // 1.9 + 0.2 = 2.1 real seconds, past the delay of 2. With the time scale at 0, a delay in
        // game time would never end.
        engine_->RunFor(0.2);
        EXPECT_FALSE(character);
        ASSERT_TRUE(point) << "the spawn point survives, also when the enemy sits on the copy's root";
        EXPECT_TRUE(point->children().empty());
        // The engine is shared by both passes, so the scale has to be put back before the next
        // one.
        engine_->time().scale = 1;
    }
}

TEST_F(AreasTest, DespawnOfAnAlreadyDestroyedCharacterOnlyCounts) {
    NPCManager* manager = AddManager();
    NpcArea* area = AddArea({Record(1, 2)}, 2);
    auto enemies = Living(*area);
    manager->DespawnNPC(enemies[0], 2);
    // Destroys the whole copy while its removal is still waiting; the three seconds below run past
    // the delay of 2, when the manager finds nothing left to remove.
    scene().Destroy(enemies[0]->gameObject().parent());
    engine_->RunFor(3.0);
    EXPECT_EQ(manager->killedNPCCount, 1);
    EXPECT_EQ(scene().FindObjectsOfType<AreasTestEnemy>().size(), 1u);
}

// ---- The open sea ----

class AreasSeaTest : public AreasTest {
  protected:
    // Builds the open sea without initialising the manager, so each test decides when areas may
    // spawn. The time manager must exist before SetTime is called.
    void BuildSea() {
        scene().BeginBuild();
        auto* gm = scene().CreateObject("GameManager")->AddComponent<TavrinGameManager>();
        // Chosen before the build ends, so the game manager starts with the sea as its area; the
        // ships and boss cooldowns depend on it.
        gm->activeArea = Area::OpenSeaWater;
        time_ = scene().CreateObject("TimeManager")->AddComponent<TimeManager>();
        manager_ = AddManager();
        scene().EndBuild();
    }
    void SetTime(double seconds) { time_->gameWorldTime = seconds; }
    // Returns the raw stored text, so the tests also pin down the field names, the order of the
    // records and the cut-off fraction.
    static std::string Stored() { return engine::Prefs::Current()->GetString(NpcArea::kCooldownKey, ""); }
    static size_t Bosses(const NpcArea& area) {
        size_t n = 0;
        for (auto* e : Living(area)) n += e->isBoss ? 1 : 0;
        return n;
    }
    TimeManager* time_ = nullptr;
    NPCManager* manager_ = nullptr;
};

TEST_F(AreasSeaTest, BossShipsKeepAThreeHundredSecondCooldownInStoredPreferences) {
    BuildSea();
    // The fraction is there on purpose: the stored start time below is the whole number 1000.
    SetTime(1000.7);
    // Three level 5 bosses are asked for, spread over two records. They share one cooldown entry
    // because its key is built from the level.
    NpcArea* area = AddArea({Record(2, 2), Record(5, 2, true), Record(5, 1, true)}, 8);
    EXPECT_TRUE(Living(*area).empty()) << "areas wait for the game start before spawning";
    ASSERT_TRUE(TavrinGameManager::Hooks().npcManagerInit);
    TavrinGameManager::Hooks().npcManagerInit();  // the game manager's initialisation step
    EXPECT_TRUE(manager_->initialized());

    EXPECT_EQ(Living(*area).size(), 3u);
    EXPECT_EQ(Bosses(*area), 1u) << "one boss: the later iterations find the record written by the first";
    for (auto* e : Living(*area)) {
        EXPECT_TRUE(e->ship);
        const float yaw = e->transform().eulerAngles().y;
        EXPECT_GE(yaw, -0.01f);
        EXPECT_LE(yaw, 180.01f);
    }
    EXPECT_EQ(Stored(), R"([{"shipId":"BossShipSpawnCooldown_5","startingGameWorldTime":1000}])");

    // Kill everything; a refill 300 s later brings no boss, 301 s later it does.
    auto refill = [&](double at) {
        for (auto* e : Living(*area)) {
            area->RemoveNpcOnDeath(e);
            scene().Destroy(e->gameObject().parent());
        }
        // One frame lets the destroyed copies disappear, so that their points are free again.
        engine_->RunFrames(1);
        // The last RemoveNpcOnDeath starts the refill timer. It is cancelled so that the Init
        // below is the only spawn.
        area->CancelInvoke(NpcArea::kRefillTimerName);
        SetTime(at);
        area->Init();
    };
    // 1300.9 counts as 1300, and 1300 - 1000 = 300 is not yet more than 300. Had the fraction
    // counted, 300.9 would have let the boss through.
    refill(1300.9);
    EXPECT_EQ(Bosses(*area), 0u);
    EXPECT_EQ(Living(*area).size(), 2u);
    // 1301 - 1000 = 301 exceeds 300, so a boss is placed and its record now starts at 1301.
    refill(1301.2);
    EXPECT_EQ(Bosses(*area), 1u);
    EXPECT_EQ(Stored(), R"([{"shipId":"BossShipSpawnCooldown_5","startingGameWorldTime":1301}])");

    // The next launch starts without cooldowns: the boss is back at once.
    NpcArea::ClearBossShipCooldowns();
    EXPECT_FALSE(engine::Prefs::Current()->HasKey(NpcArea::kCooldownKey));
    // Only one second after the last boss, so it can appear only because the records were cleared.
    refill(1302);
    EXPECT_EQ(Bosses(*area), 1u);
}

TEST_F(AreasSeaTest, RecordsAreReplacedInPlaceAndWrittenOnlyForPlacedBosses) {
    BuildSea();
    // At world time 1000 the level 7 record is 990 seconds old and has run out, while the level 8
    // record is 100 seconds old and still blocks.
    DataManager::SaveData(
        std::vector<BossShipCooldowns>{{"BossShipSpawnCooldown_7", 10}, {"BossShipSpawnCooldown_8", 900}},
        NpcArea::kCooldownKey);
    SetTime(1000);
    // No spawn point at all: nothing is placed, nothing is written.
    NpcArea* full = AddArea({Record(7, 1, true)}, 0);
    // Level 7 would be allowed to spawn here, so the unchanged store shows that the missing point
    // alone keeps the record from being written.
    manager_->Init();
    EXPECT_EQ(Living(*full).size(), 0u);
    EXPECT_EQ(Stored(), R"([{"shipId":"BossShipSpawnCooldown_7","startingGameWorldTime":10},)"
                        R"({"shipId":"BossShipSpawnCooldown_8","startingGameWorldTime":900}])");

    // The manager is initialised by now, so this area spawns inside AddArea. Three points for two
    // bosses mean that only the cooldown can hold one back.
    NpcArea* area = AddArea({Record(7, 1, true), Record(8, 1, true)}, 3);
    EXPECT_EQ(Bosses(*area), 1u) << "level 8 is still cooling down";
    EXPECT_EQ(Stored(), R"([{"shipId":"BossShipSpawnCooldown_7","startingGameWorldTime":1000},)"
                        R"({"shipId":"BossShipSpawnCooldown_8","startingGameWorldTime":900}])");
}

TEST_F(AreasSeaTest, AnUnreadableCooldownValueCountsAsNoRecords) {
    BuildSea();
    engine::Prefs::Current()->SetString(NpcArea::kCooldownKey, "{broken");
    EXPECT_TRUE(NpcArea::LoadBossShipCooldowns().empty());
    // Less than 300 on purpose: if a missing record were treated as one that started at 0, 50
    // seconds would still block the boss.
    SetTime(50);
    manager_->Init();
    NpcArea* area = AddArea({Record(3, 1, true)}, 1);
    EXPECT_EQ(Bosses(*area), 1u);
}

// ---- Triggers ----

TEST_F(AreasTest, TriggersTurnTheAreaOntoIntrudersAndLeashItsEnemies) {
    AddManager();
    NpcArea* area = AddArea({Record(1, 3)}, 3, {0, 0, 0}, true, 5, 10);
    // Lets the triggers start and pass their radius on to their spheres before anything moves.
    engine_->RunFrames(2);
    EXPECT_FLOAT_EQ(area->blue->gameObject().GetComponent<engine::SphereCollider>()->radius, 5);

    // Kinematic bodies stay where the test puts them, so each move is a jump followed by a few
    // frames in which physics reports what entered or left.
    auto makeBody = [&](const std::string& name, engine::Vector3 at) {
        engine::GameObject* o = scene().CreateObject(name);
        o->transform().SetPosition(at);
        auto* rb = o->AddComponent<engine::Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        o->AddComponent<engine::SphereCollider>()->radius = 0.5f;
        return o;
    };
    // The ally and the player start 30 units out, well beyond the outer radius of 10, so that each
    // later move is a real entry.
    engine::GameObject* allyObject = makeBody("Ally", {30, 0, 0});
    allyObject->AddComponent<AreasTestEnemy>()->ally = true;
    engine::GameObject* player = makeBody("Player", {-30, 0, 0});
    player->AddComponent<AreasTestPlayer>();
    // The player's weapon range: a trigger on a child, 3 units ahead.
    engine::GameObject* range = scene().CreateObject("Range", player);
    range->transform().SetLocalPosition({0, 0, 3});
    auto* rangeSphere = range->AddComponent<engine::SphereCollider>();
    rangeSphere->isTrigger = true;
    rangeSphere->radius = 0.5f;
    engine_->RunFrames(3);

    // The ally walks into the inner trigger: every enemy turns on it.
    allyObject->transform().SetPosition({1, 0, 1});
    engine_->RunFrames(3);
    for (auto* e : Living(*area)) EXPECT_EQ(e->chased.Get(), allyObject);
    EXPECT_FALSE(area->blue->isPlayerInTrigger);

    // The player reaches the outer trigger only, then the inner one: all turn onto him.
    player->transform().SetPosition({-8, 0, 0});
    engine_->RunFrames(3);
    EXPECT_TRUE(area->green->isPlayerInTrigger);
    EXPECT_FALSE(area->blue->isPlayerInTrigger);
    // Entering the outer trigger leaves the target alone; the enemies still chase the ally.
    for (auto* e : Living(*area)) EXPECT_EQ(e->chased.Get(), allyObject);
    player->transform().SetPosition({-1, 0, 0});
    engine_->RunFrames(3);
    EXPECT_TRUE(area->blue->isPlayerInTrigger);
    for (auto* e : Living(*area)) EXPECT_EQ(e->chased.Get(), player);
    // Only his range leaves the inner trigger: he is still inside.
    range->transform().SetLocalPosition({0, 0, 9});
    engine_->RunFrames(3);
    EXPECT_TRUE(area->blue->isPlayerInTrigger);
    range->transform().SetLocalPosition({0, 0, 3});
    engine_->RunFrames(3);

    // An enemy chasing out of the outer trigger is sent back; the player leaving clears the flags.
    AreasTestEnemy* runner = Living(*area)[0];
    // Moves only the enemy's body, which carries the collider; the copy's root stays at its spawn
    // point.
    runner->gameObject().transform().SetPosition({0, 0, 20});
    player->transform().SetPosition({-30, 0, 0});
    engine_->RunFrames(3);
    EXPECT_EQ(runner->exits, 1);
    EXPECT_EQ(Living(*area)[1]->exits, 0);
    EXPECT_FALSE(area->blue->isPlayerInTrigger);
    EXPECT_FALSE(area->green->isPlayerInTrigger);

    // While ignoring triggers nothing happens.
    area->ignoreTriggers = true;
    player->transform().SetPosition({0, 0, 0});
    engine_->RunFrames(3);
    EXPECT_FALSE(area->blue->isPlayerInTrigger);
    EXPECT_FALSE(area->green->isPlayerInTrigger);
}

TEST_F(AreasTest, ThePlayersDeathSendsEveryAreaBack) {
    AddManager();
    NpcArea* a = AddArea({Record(1, 2)}, 2);
    NpcArea* b = AddArea({Record(1, 1)}, 1, {40, 0, 0});
    // The flags are set by hand because no player exists here, so only the call below can clear
    // them.
    a->blue->isPlayerInTrigger = a->green->isPlayerInTrigger = b->green->isPlayerInTrigger = true;
    ASSERT_TRUE(TavrinGameManager::Hooks().sendNpcsBackToTheirAreas);
    TavrinGameManager::Hooks().sendNpcsBackToTheirAreas();
    EXPECT_FALSE(a->blue->isPlayerInTrigger || a->green->isPlayerInTrigger || b->green->isPlayerInTrigger);
    // Area a had both flags set, yet each enemy is sent back once, not once per trigger.
    for (NpcArea* area : {a, b})
        for (auto* e : Living(*area)) EXPECT_EQ(e->exits, 1);
}

// ---- The level table ----

TEST_F(AreasTest, TheLevelTableHasEveryColumnForThirtyLevelsAndMore) {
    NPCManager* manager = AddManager();
    manager->LoadData();
    // Levels 0 to 30 make 31 rows; more are allowed.
    ASSERT_GE(manager->npcLevels.size(), 31u);
    for (int32_t level = 0; level <= 30; ++level) {
        const NPCLevel* row = manager->FindLevel(level);
        ASSERT_TRUE(row) << level;
        EXPECT_GT(row->npcHealth, 0);
        EXPECT_GT(row->npcDamageMelee, 0);
        EXPECT_GT(row->npcDamageRanged, 0);
        EXPECT_GT(row->npcDamageMeleeBoss, row->npcDamageMelee);
        EXPECT_GT(row->npcDamageRangedBoss, row->npcDamageRanged);
        EXPECT_GT(row->npcShipDamage, 0);
        EXPECT_GT(row->xpOnKilled, 0);
        EXPECT_GT(row->cashOnKilled, 0);
        // Level 0 has no row below it to compare with.
        if (level > 0) {
            EXPECT_GT(row->npcHealth, manager->FindLevel(level - 1)->npcHealth);
        }
    }
    const size_t rows = manager->npcLevels.size();
    // Without clearing first, a second load would double the number of rows.
    manager->LoadData();
    EXPECT_EQ(manager->npcLevels.size(), rows) << "a reload replaces the rows";
}

}  // namespace
}  // namespace tavrin::test
