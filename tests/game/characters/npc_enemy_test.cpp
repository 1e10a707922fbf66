// Enemy NPCs: spawn set-up from the level table, the melee swing, volleys and their re-check, hits,
// the boss special attack, death and its hand-outs, and teardown during a cycle.
#include <filesystem>
#include <fstream>

#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "game/carry/pickup_base.h"
#include "game/fx/fx_manager.h"
#include "game/progression/player_profile.h"
#include "tests/game/characters/npc_fixture.h"
#include "tests/support/test_support.h"

namespace tavrin::test {
namespace {

// Adds nothing to NpcTest; it gives these tests their own suite name and serves as the base of the
// ship fixture below.
class NpcEnemyTest : public NpcTest {};

TEST_F(NpcEnemyTest, InitPicksVariantAndStrengthFromTheTable) {
    struct Case {
        const char* name;
        Area area;
        SpawnDataNPC data;
        // The variants the enemy is built with. Rows that offer more than one check that Init
        // picks the exact name and not just the first entry.
        std::vector<std::string> variants;
        std::string expectVariant;
        float health;
        float damage;
    };
    auto record = [](int32_t level, bool boss, NPCType type, NPCAttackType attack) {
        SpawnDataNPC d;
        d.npcLevel = level;
        d.isBoss = boss;
        d.npcType = type;
        d.attackType = attack;
        return d;
    };
    // Regular humanoids have 75 health per level, so level 2 gives 150 and level 3 gives 225. A
    // boss takes the plain npcLevel variant even when npcLevel4 is present, and a ship boss has
    // twice the health of the ship, 1200 against 600, with the same damage.
    const std::vector<Case> cases = {
        {"humanoid",
         Area::Area1,
         record(2, false, NPCType::Humanoid, NPCAttackType::Melee),
         {"npcLevel1", "npcLevel2", "npcLevel"},
         "npcLevel2",
         150.0f,
         20.0f},
        {"ranged humanoid",
         Area::Area1,
         record(3, false, NPCType::Humanoid, NPCAttackType::Ranged),
         {"npcLevel3"},
         "npcLevel3",
         225.0f,
         18.0f},
        {"boss in Area1",
         Area::Area1,
         record(4, true, NPCType::Humanoid, NPCAttackType::Melee),
         {"npcLevel4", "npcLevel"},
         "npcLevel",
         300.0f,
         30.0f},
        {"ranged boss in Area2",
         Area::Area2,
         record(4, true, NPCType::Humanoid, NPCAttackType::Ranged),
         {"npcLevel"},
         "npcLevel",
         600.0f,
         20.0f},
        {"ship",
         Area::OpenSeaWater,
         record(4, false, NPCType::Ship, NPCAttackType::Melee),
         {"npcShip", "npcShipBoss"},
         "npcShip",
         600.0f,
         40.0f},
        {"ship boss",
         Area::OpenSeaWater,
         record(4, true, NPCType::Ship, NPCAttackType::Melee),
         {"npcShip", "npcShipBoss"},
         "npcShipBoss",
         1200.0f,
         40.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Init fills in health and damage, so the area has to be set before it runs.
        manager_->activeArea = c.area;
        NPC* enemy = MakeEnemy({20, 0, 20}, c.variants);
        ASSERT_TRUE(enemy->Init(c.data));
        ASSERT_NE(enemy->activeNPCMesh(), nullptr);
        EXPECT_EQ(enemy->activeNPCMesh()->charId, c.expectVariant);
        EXPECT_TRUE(enemy->activeNPCMesh()->meshParent->activeSelf());
        // Exactly one variant may be visible; a second active mesh would draw another body on the
        // same enemy.
        for (const auto& mesh : enemy->npcMeshes) {
            if (mesh.charId != c.expectVariant) {
                EXPECT_FALSE(mesh.meshParent->activeSelf()) << mesh.charId;
            }
        }
        EXPECT_FLOAT_EQ(enemy->health, c.health);
        EXPECT_FLOAT_EQ(enemy->maxHealth, c.health);
        EXPECT_FLOAT_EQ(enemy->damageToDeal, c.damage);
        EXPECT_EQ(enemy->countOfSpawnOnDeath, 15);
        // The comparisons count as 0 or 1 and select one term: level 4 gives a flat 20, other
        // levels give 5 per level, so level 2 expects 10 and level 3 expects 15.
        EXPECT_EQ(enemy->xpToGiveOnKilled,
                  20 * (c.data.npcLevel == 4) + 5 * c.data.npcLevel * (c.data.npcLevel != 4));
        EXPECT_TRUE(enemy->canBeInteractedWith);
        EXPECT_TRUE(enemy->IsInvoking(NPC::kChaseTimer));
        // Each variant carries its own front trigger, so the reference must follow the mesh that
        // Init activated.
        EXPECT_EQ(enemy->infrontOfNpcTrigger.Get(),
                  enemy->activeNPCMesh()->meshParent->GetComponentInChildren<InfrontOfNPCTrigger>());
    }
}

TEST_F(NpcEnemyTest, MissingVariantOrLevelLeavesTheEnemyInert) {
    // Level 2 asks for npcLevel2 while only npcLevel1 exists. Init then returns false and leaves
    // no active mesh, and the enemy cannot be interacted with.
    NPC* noVariant = MakeEnemy({20, 0, 20}, {"npcLevel1"});
    EXPECT_FALSE(noVariant->Init(Record(2)));
    EXPECT_EQ(noVariant->activeNPCMesh(), nullptr);
    EXPECT_FALSE(noVariant->canBeInteractedWith);
    EXPECT_TRUE(log_.Contains("no variant with charId 'npcLevel2'"));

    // The opposite case: the variant is there but the level table has no row for it. The chase
    // timer must not start, since the enemy would have no strength to fight with.
    NPC* noLevel = MakeEnemy({-20, 0, 20}, {"npcLevel9"});
    EXPECT_FALSE(noLevel->Init(Record(9)));
    EXPECT_FALSE(noLevel->canBeInteractedWith);
    EXPECT_FALSE(noLevel->IsInvoking(NPC::kChaseTimer));
    EXPECT_TRUE(log_.Contains("level 9 is not in the enemy level table"));
    // Both keep running harmlessly.
    noVariant->Attack(player_);
    engine_->RunFor(3.0);
    EXPECT_TRUE(damage_.empty());
}

TEST_F(NpcEnemyTest, MeleeSwingHurtsThePlayerAtTheHitMomentAndAlliesJoin) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    ASSERT_TRUE(enemy->Init(Record(1)));
    NPC* ally = MakeEnemy({5, 0, 5}, {"npcLevel1"}, NpcTeam::Blue);
    ASSERT_TRUE(ally->Init(Record(1)));
    // The ally's state is set explicitly, so that finding it chasing later can only be the result
    // of the attack.
    ally->npcState = NPCState::NonAgressive;
    NPC::Hooks().allies = [ally] { return std::vector<NPCBase*>{ally}; };
    // The front trigger would start further attacks by itself; an interval of 100 s keeps it
    // silent, so the damage count belongs to this one swing.
    enemy->infrontOfNpcTrigger->eachX = 100.0f;  // only this swing
    enemy->infrontOfNpcTrigger->objectsInsideTrigger = {player_};
    enemy->Attack(player_);
    EXPECT_EQ(enemy->npcState, NPCState::IsAttacking);
    // Hit moment: a quarter of the 1 s clip played at 1.75 (0.143 s).
    engine_->RunFor(0.12);
    EXPECT_TRUE(damage_.empty());
    // The two runs enclose the hit moment: nothing at 0.12 s, damage by 0.17 s, with the hit due
    // at 0.143 s.
    engine_->RunFor(0.05);
    ASSERT_EQ(damage_.size(), 1u);
    EXPECT_FLOAT_EQ(damage_[0].amount, -10.0f);
    EXPECT_EQ(damage_[0].attacker, enemy);
    ASSERT_FALSE(texts_.empty());
    EXPECT_EQ(texts_.back().text, "-10");
    EXPECT_TRUE(texts_.back().atPlayer);
    // Attacking the player turns the ally on the attacker: it gets the enemy as its target and
    // starts to chase.
    EXPECT_EQ(ally->chasedObject.Get(), &enemy->gameObject());
    EXPECT_EQ(ally->npcState, NPCState::Chasing);
    // The cycle ends (clip end + 0.5 s): with no area around, the enemy gives up and stands.
    engine_->RunFor(1.0);
    // The clip ends at 1 / 1.75 = 0.571 s and the follow-up comes 0.5 s later, at about 1.07 s.
    // The runs add up to 1.17 s, just past it, and the damage count shows that no second hit came.
    EXPECT_EQ(enemy->npcState, NPCState::NonAgressive);
    EXPECT_EQ(damage_.size(), 1u);
}

TEST_F(NpcEnemyTest, EnemyKilledDuringItsSwingDoesNoDamage) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    ASSERT_TRUE(enemy->Init(Record(1)));
    enemy->infrontOfNpcTrigger->objectsInsideTrigger = {player_};
    enemy->Attack(player_);
    // The fatal hit comes after the swing has started but before its hit moment, so the damage
    // still pending must not reach the player once the enemy is dead.
    enemy->OnGetHitByEnemy(1000.0f, player_);
    engine_->RunFor(1.0);
    EXPECT_FALSE(enemy->isAlive);
    EXPECT_TRUE(damage_.empty());
}

TEST_F(NpcEnemyTest, DestroyedEnemyCancelsItsPendingCycle) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    ASSERT_TRUE(enemy->Init(Record(1)));
    enemy->infrontOfNpcTrigger->objectsInsideTrigger = {player_};
    enemy->Attack(player_);
    // The cycle is still pending when its owner goes away. Running 3 s covers the hit moment and
    // the follow-up, either of which would otherwise act for a destroyed enemy.
    engine_->activeScene().Destroy(&enemy->gameObject());
    engine_->RunFor(3.0);
    EXPECT_TRUE(damage_.empty());
}

TEST_F(NpcEnemyTest, RangedRecheckKeepsOnePendingChain) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    ASSERT_TRUE(enemy->Init(Record(1, false, NPCAttackType::Ranged)));
    enemy->infrontOfNpcTrigger->objectsInsideTrigger = {player_};
    // The re-check is called directly here, without an attack before it, so the attacking state it
    // works from is set by hand.
    enemy->npcState = NPCState::IsAttacking;
    // Each call has to replace the pending re-check. If they piled up, every attack would add
    // another chain that keeps rescheduling itself.
    for (int i = 0; i < 5; ++i) enemy->DoWeContinueChasing();
    engine_->RunFor(2.0);
    EXPECT_EQ(enemy->npcState, NPCState::IsAttacking);
    // Kill returns how many it removed, so 1 proves there is a single chain after five calls. The
    // id contains the instance id, which keeps enemies from cancelling each other. The kill also
    // ends the chain, so the next part has to start a new one.
    EXPECT_EQ(engine_->tweens().Kill("NpcRecheck" + std::to_string(enemy->instanceId())), 1);
    // The player leaves: the next re-check decides; no area holds the player, so the enemy stands.
    enemy->DoWeContinueChasing();
    // The trigger is emptied after the re-check has been scheduled: the decision must use the list
    // as it is when the check fires, not as it was when it was set up.
    enemy->infrontOfNpcTrigger->objectsInsideTrigger.clear();
    engine_->RunFor(0.5);
    EXPECT_EQ(enemy->npcState, NPCState::NonAgressive);
}

TEST_F(NpcEnemyTest, VolleyAimsBulletsAtThePlayerWithTheEnemyDamage) {
    // The template names its components by type, so the types are registered before the loader has
    // to create them.
    RegisterNpcComponents();
    engine::RegisterPhysicsComponents();
    TempDir assets;
    std::filesystem::create_directories(assets.Path() / "templates");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the loader reads it.
    std::ofstream(assets.Path() / "templates" / "Bullet.json") << R"({
      "name": "Bullet",
      "components": [
        { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [0.3, 0.3, 0.3] } },
        { "type": "Rigidbody", "fields": { "isKinematic": true, "useGravity": false } },
        { "type": "DamagePlayerOnContact" } ] })";
    engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets.Path()));
    // A hero-sized target: the aim is measured from the enemy's feet, the bullets start 1 higher.
    playerCollider_->size = {1, 4, 1};
    NPC* enemy = MakeEnemy({0, 0, -8}, {"npcLevel2"});
    ASSERT_TRUE(enemy->Init(Record(2, false, NPCAttackType::Ranged)));
    enemy->chasedObject = player_;
    enemy->RangedAttackWide(nullptr, 0, "Shoot", "Locomotion", "Bullet");
    EXPECT_EQ(enemy->npcState, NPCState::IsAttacking);
    engine_->RunFor(0.25);
    const auto bullets = engine_->activeScene().FindObjectsOfType<DamagePlayerOnContact>(true);
    ASSERT_EQ(bullets.size(), 4u);
    for (auto* b : bullets) {
        // Each bullet carries the enemy's own damage, 12 for a ranged enemy of level 2, in place
        // of the value the component has by default.
        EXPECT_FLOAT_EQ(b->dmg, 12.0f);
        EXPECT_TRUE(b->gameObject().GetComponent<MoveToTransform>()->continueAddingToZ);
        EXPECT_GT(b->transform().forward().z, 0.9f);  // heading for the player
    }
    engine_->RunFor(1.5);
    ASSERT_EQ(damage_.size(), 4u);  // each bullet hurts at most once
    for (const auto& d : damage_) EXPECT_FLOAT_EQ(d.amount, -12.0f);
    // The runs total 0.25 + 1.5 + 3.0 = 4.75 s, past the 4 s lifetime, so bullets that have
    // already hit must be gone as well.
    engine_->RunFor(3.0);  // bullets are removed after 4 s
    EXPECT_TRUE(engine_->activeScene().FindObjectsOfType<DamagePlayerOnContact>(true).empty());
}

TEST_F(NpcEnemyTest, HitAggroesTheHitEnemyAndCountsQuestProgress) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    ASSERT_TRUE(enemy->Init(Record(1)));
    enemy->OnGetHitByEnemy(12.7f, player_);
    // A level 1 enemy starts with 75 health and loses the full 12.7, which leaves 62.3; only the
    // quest amount is cut to a whole number.
    EXPECT_FLOAT_EQ(enemy->health, 75.0f - 12.7f);
    EXPECT_EQ(enemy->chasedObject.Get(), player_);
    EXPECT_EQ(quests_, (std::vector<std::string>{"Hit:1", "Damage:12"}));
    enemy->OnGetHitByEnemy(0.5f, player_);
    // A hit below one point is still reported, with an amount of 0, and is not dropped.
    EXPECT_EQ(quests_.back(), "Damage:0");
}

TEST_F(NpcEnemyTest, DeathHandsOutOnceAndTheManagerRemovesTheEnemy) {
    NPC* enemy = MakeEnemy({0, 0, -2});
    ASSERT_TRUE(enemy->Init(Record(1)));
    struct Kill {
        int32_t xp, cash;
        std::string id;
    };
    std::vector<Kill> kills;
    // The multiplier is cut to a whole number before it is applied: 15 * 2 = 30 cash, where 15 *
    // 2.9 would have given 43.5.
    NPC::Hooks().coinsMultiplier = [] { return 2.9f; };
    NPC::Hooks().logKillEvent = [&kills](int32_t xp, int32_t cash, const std::string& id) {
        kills.push_back({xp, cash, id});
    };
    int allyRechecks = 0;
    NPC* ally = MakeEnemy({5, 0, 5}, {"npcLevel1"}, NpcTeam::Blue);
    NPC::Hooks().allies = [ally] { return std::vector<NPCBase*>{ally}; };
    NPC::Hooks().allyDoWeChase = [&allyRechecks](NPCBase&) { ++allyRechecks; };
    // The object may be destroyed while the test runs, so it is held through a Ref that can be
    // tested afterwards instead of a raw pointer.
    engine::Ref<engine::GameObject> object(&enemy->gameObject());

    enemy->OnGetHitByEnemy(100.0f, player_);
    Frames(1);
    // Death runs on the first frame; the second one would reveal a hand-out that repeats for as
    // long as health stays below zero.
    Frames(1);
    enemy->OnDie();  // a second call (the rush event's end) does nothing
    EXPECT_FALSE(enemy->isAlive);
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].xp, 5);
    EXPECT_EQ(kills[0].cash, 30);
    EXPECT_EQ(kills[0].id, "HumanoidKill");
    // Allies look for a new target once per death, since the enemy that died may be the one they
    // were chasing.
    EXPECT_EQ(allyRechecks, 1);
    EXPECT_EQ(quests_.back(), "Kill:1");
    EXPECT_EQ(npcManager_->killedNPCCount, 1);
    EXPECT_FLOAT_EQ(enemy->npcCanvas->canvasGroup->alpha, 0.0f);
    EXPECT_FALSE(enemy->npcCanvas->gameObject().activeSelf());
    EXPECT_FALSE(enemy->IsInvoking(NPC::kChaseTimer));
    engine_->RunFor(2.2);
    // Either outcome counts as removed: the object is destroyed, or it still exists but is
    // inactive.
    EXPECT_TRUE(!object || !object->activeInHierarchy());
}

TEST_F(NpcEnemyTest, BossWithoutDropStillFinishesItsDeath) {
    NPC* boss = MakeEnemy({0, 0, -2}, {"npcLevel"});
    SpawnDataNPC data = Record(4, true);
    // With nothing to drop, the later steps of the death must still run: the kill is logged and
    // the manager counts it.
    data.OnDieCarryableTypeGiven = CarryableType::Cash;  // drops nothing
    ASSERT_TRUE(boss->Init(data));
    int kills = 0;
    NPC::Hooks().logKillEvent = [&kills](int32_t, int32_t, const std::string&) { ++kills; };
    boss->OnGetHitByEnemy(10000.0f, player_);
    Frames(2);
    EXPECT_FALSE(boss->isAlive);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(npcManager_->killedNPCCount, 1);
}

TEST_F(NpcEnemyTest, BossSpecialAttackCreatesZonesThenSwingsUntilItsClockRefills) {
    NPC* boss = MakeEnemy({0, 0, -2}, {"npcLevel"});
    SpawnDataNPC data = Record(4, true);
    data.abilities = {static_cast<Abilities>(3)};  // Lava
    data.abilityCount = 3;
    ASSERT_TRUE(boss->Init(data));
    std::vector<engine::Vector3> zones;
    NPC::Hooks().performAbility = [&zones](NPC&, Abilities ability, engine::Vector3 at) {
        EXPECT_EQ(static_cast<int32_t>(ability), 3);
        zones.push_back(at);
    };
    // The front trigger is kept out of the way, because an attack of its own would use up the
    // swing that the end of this test counts.
    boss->infrontOfNpcTrigger->eachX = 100.0f;  // the test drives the attacks
    boss->infrontOfNpcTrigger->objectsInsideTrigger = {player_};
    boss->Attack(player_);
    // The hook is called once per zone, three times for an abilityCount of 3, and all of them
    // within the Attack call, before any time passes.
    ASSERT_EQ(zones.size(), 3u);
    for (const auto& z : zones) {
        EXPECT_GE(z.x, 0.0f);
        EXPECT_LE(z.x, 10.0f);
        EXPECT_GE(z.z, 0.0f);
        EXPECT_LE(z.z, 10.0f);
    }
    // Using the special attack sets its clock to zero, which is what makes the next Attack a plain
    // swing.
    EXPECT_FLOAT_EQ(boss->timeUntilNextSpecialAttack, 0.0f);
    // 1.5 s later the boss is released from its attack state instead of standing frozen.
    engine_->RunFor(1.6);
    EXPECT_NE(boss->npcState, NPCState::IsAttacking);
    // The next attack is a normal swing (the clock only runs while chasing).
    boss->Attack(player_);
    engine_->RunFor(0.2);
    EXPECT_EQ(zones.size(), 3u);
    // A single damage entry shows that the special attack hurts only through its zones, which are
    // merely recorded here; the 30 comes from the swing.
    ASSERT_EQ(damage_.size(), 1u);
    EXPECT_FLOAT_EQ(damage_[0].amount, -30.0f);
}

TEST_F(NpcEnemyTest, BossDropsByAreaAndTheReviewPromptIsAskedOnce) {
    TempDir store;
    auto prefs = engine::Prefs::Open(store.Path());
    ASSERT_TRUE(prefs);
    engine::Prefs::SetCurrent(prefs.get());
    int prompts = 0, gates = 0, finishes = 0;
    NPC::Hooks().startReviewPrompt = [&prompts] { ++prompts; };
    NPC::Hooks().openGate = [&gates] { ++gates; };
    NPC::Hooks().logLevelFinishEvent = [&finishes](bool isWin, bool ad) {
        EXPECT_TRUE(isWin);
        EXPECT_FALSE(ad);
        ++finishes;
    };
    // Each call builds a new boss in the given area and runs one frame, since death follows the
    // fatal hit only on the next frame.
    auto killBoss = [this](Area area, CarryableType drop) {
        manager_->activeArea = area;
        NPC* boss = MakeEnemy({0, 0, -2}, {"npcLevel"});
        SpawnDataNPC data = Record(2, true);
        data.OnDieCarryableTypeGiven = drop;
        EXPECT_TRUE(boss->Init(data));
        boss->OnGetHitByEnemy(1e6f, player_);
        Frames(1);
        EXPECT_FALSE(boss->isAlive);
    };
    killBoss(Area::Area2, CarryableType::Skulls);
    killBoss(Area::Area2, CarryableType::Skulls);
    // Two kills in the same area ask once. The key stored for that area is what remembers it, so
    // the second boss, a different object, finds it already set.
    EXPECT_EQ(prompts, 1);
    EXPECT_TRUE(prefs->HasKey("_ratingPromptShown_Area2"));
    killBoss(Area::Area1, CarryableType::Skulls);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(gates, 0);
    // A dungeon boss opens the gate whatever it was set to drop.
    killBoss(Area::Dungeon1, CarryableType::Cash);
    EXPECT_EQ(gates, 1);
    EXPECT_EQ(finishes, 1);
    // Two bosses in Area2, one in Area1 and one in the dungeon: each death counts once, whatever
    // it dropped or opened.
    EXPECT_EQ(npcManager_->killedNPCCount, 4);
    // The current store is set as a raw pointer, so it is cleared before prefs goes out of scope
    // and leaves it dangling.
    engine::Prefs::SetCurrent(nullptr);
}

TEST_F(NpcEnemyTest, RegularKillDropsOnePickupWorthTheWholeCash) {
    RegisterCarryComponents();
    RegisterNpcComponents();
    engine::RegisterPhysicsComponents();
    TempDir assets;
    std::filesystem::create_directories(assets.Path() / "templates");
    std::ofstream(assets.Path() / "templates" / "Cash.json") << R"({
      "name": "Cash",
      "components": [ { "type": "SphereCollider", "fields": { "isTrigger": true } }, { "type": "PickupBase" } ] })";
    engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets.Path()));
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    scene.CreateObject("FX")->AddComponent<FXManager>();
    scene.EndBuild();
    NPC::Hooks().coinsMultiplier = [] { return 2.9f; };
    NPC* enemy = MakeEnemy({10, 0, 10});
    ASSERT_TRUE(enemy->Init(Record(1)));
    enemy->pickupBaseThatGetsSpawnedOnDeath = "Cash";
    enemy->OnGetHitByEnemy(500.0f, player_);
    Frames(1);
    const auto pickups = scene.FindObjectsOfType<PickupBase>(true);
    // The whole sum sits on one pickup, 15 * 2 = 30 with the multiplier cut to 2, instead of being
    // spread over countOfSpawnOnDeath objects.
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->amountToGive, 30);
    const engine::Vector3 at = pickups[0]->transform().position();
    // The height is zeroed on purpose: the limit of 3.5 applies to the scatter on the ground
    // around the place of death.
    EXPECT_LE(engine::Vector3::Distance({at.x, 0, at.z}, {10, 0, 10}), 3.5f);
}

TEST_F(NpcEnemyTest, KillsCountInTheStoredStatistic) {
    TempDir store;
    auto prefs = engine::Prefs::Open(store.Path());
    ASSERT_TRUE(prefs);
    // The store is made current before the profile is created, so the profile has it available
    // from its first frame.
    engine::Prefs::SetCurrent(prefs.get());
    auto& scene = engine_->activeScene();
    scene.BeginBuild();
    auto* profile = scene.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
    scene.EndBuild();
    Frames(1);
    for (int i = 0; i < 2; ++i) {
        NPC* enemy = MakeEnemy({10, 0, 10.0f * static_cast<float>(i)});
        ASSERT_TRUE(enemy->Init(Record(1)));
        enemy->OnGetHitByEnemy(500.0f, player_);
        Frames(1);
    }
    auto entry = profile->GetAttributesAttributeDataByKey("stat_totalKills");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value, "2");
    // The count must also be in the stored text, not just in the live profile, or it would be lost
    // with the session.
    EXPECT_NE(prefs->GetString("playerProfile").find("stat_totalKills"), std::string::npos);
    // The engine is torn down while the store is still current, so nothing that ends with the
    // scene runs without one. Swapping these two lines would break that order.
    engine_.reset();
    engine::Prefs::SetCurrent(nullptr);
}

// Puts a ship on open sea with templates for its ball and its impact zone. The ball only flies;
// the zone created where it lands does the damage, so a test can tell flight from impact.
class NpcShipTest : public NpcEnemyTest {
  protected:
    void SetUp() override {
        // The base set-up runs first, because the rest of this method uses the engine, the manager
        // and the player it creates.
        NpcEnemyTest::SetUp();
        RegisterNpcComponents();
        engine::RegisterPhysicsComponents();
        std::filesystem::create_directories(assets_.Path() / "templates");
        // The ball has no collider and no damage component, so damage recorded by a test cannot
        // come from the ball touching the player.
        std::ofstream(assets_.Path() / "templates" / "Ball.json") << R"({ "name": "Ball" })";
        std::ofstream(assets_.Path() / "templates" / "Zone.json") << R"({
          "name": "Zone",
          "components": [
            { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [6, 6, 6] } },
            { "type": "DamagePlayerOnContact" } ] })";
        engine_->SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(assets_.Path()));
        auto& scene = engine_->activeScene();
        scene.BeginBuild();
        auto* fx = scene.CreateObject("FX")->AddComponent<FXManager>();
        fx->damagePlayerOnContactTemplate = "Zone";
        scene.EndBuild();
        // The boat is the same character the tests watch, so a hit on the player's ship shows up
        // in damage_.
        manager_->pcBoat = pc_;
        manager_->activeArea = Area::OpenSeaWater;
        ship_ = MakeEnemy({20, 0, 0}, {"npcShip", "npcShipBoss"});
        SpawnDataNPC data = Record(1);
        data.npcType = NPCType::Ship;
        // A fatal failure here stops the set-up, and the test body is then not run with a
        // half-built ship.
        ASSERT_TRUE(ship_->Init(data));
        ship_->cannonBallTemplate = "Ball";
        ship_->infrontOfNpcTrigger->eachX = 100.0f;
    }
    // A member and not a local of SetUp, because the templates are loaded later, when the ship
    // fires.
    TempDir assets_;
    NPC* ship_ = nullptr;
};

TEST_F(NpcShipTest, CannonBallLandsOnThePlayersShipAndHurtsOnce) {
    ship_->Attack(player_);
    EXPECT_EQ(ship_->npcState, NPCState::IsAttacking);
    // At 1.05 s the ball exists but has not landed; by 2.25 s it has, and the zone has hurt the
    // player exactly once.
    engine_->RunFor(1.05);
    EXPECT_NE(engine_->activeScene().Find("Ball"), nullptr);
    EXPECT_TRUE(damage_.empty());
    engine_->RunFor(1.2);
    ASSERT_EQ(damage_.size(), 1u);
    EXPECT_FLOAT_EQ(damage_[0].amount, -40.0f);
    // The spent zone and the hidden ball are removed; the ship's follow-up decides its next state.
    engine_->RunFor(2.0);
    EXPECT_EQ(engine_->activeScene().Find("Zone"), nullptr);
    EXPECT_EQ(engine_->activeScene().Find("Ball"), nullptr);
    // No area holds the player here, so once the attack is over the ship gives up instead of
    // chasing.
    EXPECT_EQ(ship_->npcState, NPCState::NonAgressive);
    EXPECT_EQ(damage_.size(), 1u);
}

TEST_F(NpcShipTest, NoImpactWhenThePlayerIsGoneOrTheShipSank) {
    ship_->Attack(player_);
    engine_->RunFor(1.5);
    // The player disappears while the ball is in the air, so the landing has to look him up again
    // and create no zone when he is gone.
    manager_->pcBase = nullptr;  // the ship is being replaced
    engine_->RunFor(1.0);
    EXPECT_TRUE(damage_.empty());
    EXPECT_EQ(engine_->activeScene().Find("Zone"), nullptr);

    manager_->pcBase = pc_;
    ship_->Attack(player_);
    engine_->RunFor(1.5);
    // The second shot loses its ship instead of its target. The landing must not depend on the
    // destroyed ship, and no damage may follow.
    engine_->activeScene().Destroy(&ship_->gameObject());
    engine_->RunFor(1.0);
    EXPECT_TRUE(damage_.empty());
}

}  // namespace
}  // namespace tavrin::test
