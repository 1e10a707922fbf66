// The profile's game start, storage and scene changes, on a real store and a headless engine.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/scene/json_scene_loader.h"
#include "game/core/time_manager.h"
#include "game/persistence/data_manager.h"
#include "game/poi/task_manager.h"
#include "tests/game/progression/profile_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin {
namespace {

using test::ProfileTest;

// Each call makes a separate shared object, even for a key already in use; lookups and removals
// below compare entries by object, so two entries with equal keys still count as different. `name`
// stays unset, which the saved text shows as `"name":null`.
AttributeEntry MakeEntry(std::string key, std::string value) {
    auto entry = std::make_shared<AttributeData>();
    entry->key = std::move(key);
    entry->value = std::move(value);
    return entry;
}

TEST_F(ProfileTest, FirstStartStoresTheStartingRecordAndUsesTheDefaults) {
    std::vector<std::string> order;
    // Filled by the hook with three words per call, so the comparison below fixes both the order
    // of the start steps and that the hook ran exactly once. Hooks are set before `AddProfile()`,
    // because the game start runs inside it.
    PlayerProfile::Hooks().initializeGame = [&] {
        // The record is stored, the clock started and the level known before the scene initialises.
        order.push_back(prefs_->HasKey("playerProfile") ? "stored" : "not stored");
        // Null checks come before the use of each instance, so a missing manager ends up as a
        // readable "not started" or "no level" in the comparison instead of a crash inside the
        // hook.
        auto* time = TimeManager::Instance();
        order.push_back(time && time->started() ? "clock started" : "clock not started");
        auto* profile = PlayerProfile::Instance();
        order.push_back(profile && profile->currentLevel ? "level known" : "no level");
    };
    int frameRate = 0;
    PlayerProfile::Hooks().setTargetFrameRate = [&](int fps) { frameRate = fps; };
    // Put into the active scene before the profile, since the game start looks for a clock to
    // start; without one it logs a skipped step.
    engine_->activeScene().CreateObject("Clock")->AddComponent<TimeManager>();

    PlayerProfile* profile = AddProfile();

    EXPECT_EQ(order, (std::vector<std::string>{"stored", "clock started", "level known"}));
    EXPECT_EQ(frameRate, 30);
    EXPECT_TRUE(
        log_.Contains("<color=lime>::: Hello, it is I - THE GAME. This must be initialized first! </color>"));
    EXPECT_EQ(PlayerProfile::Instance(), profile);
    // Addresses are compared: the profile must sit in the engine's persistent scene itself, which
    // is what lets it outlive a scene load.
    EXPECT_EQ(&profile->gameObject().scene(), &engine_->persistentScene());

    EXPECT_EQ(profile->profileKey, "playerProfile");
    EXPECT_EQ(profile->missionKey, "missionData");
    EXPECT_EQ(profile->progressKey, "progressData");
    EXPECT_EQ(profile->persistentTasksKey, "persistentTaskData");
    EXPECT_EQ(profile->chestUnlockKey, "persistentChestData");
    EXPECT_FALSE(profile->levelUpGuard);
    EXPECT_FALSE(profile->storedProfileUnreadable());

    // The whole text is compared, so field order counts as well: unset strings are written as
    // null, empty lists as [], the area as a number, and a fresh player is at level 1 with 0
    // experience.
    EXPECT_EQ(Stored(),
              "{\"playerId\":null,\"playerName\":null,\"playerLevel\":1,\"playerExp\":0,"
              "\"hasUsedPowerModeRvFree\":false,\"inventory\":{\"items\":[]},\"attributes\":{\"values\":[]},"
              "\"lastVisitedArea\":0,\"allies\":{\"allies\":[]},\"activeHumanSkin\":\"default\","
              "\"activeShipSkin\":\"defaultShip\",\"gameSettings\":{\"isHapticOn\":true,\"isMusicOn\":true,"
              "\"isSFX\":true}}");
    ASSERT_TRUE(profile->currentLevel);
    EXPECT_EQ(profile->currentLevel->level, 1);
    // A lower bound, so that rows can be added to the level table without touching this test.
    EXPECT_GE(profile->levelData.size(), 30u);
}

// The callback fills the component before its game start reads it: with an empty store, the name
// and the 50 cash set here become the first saved record.
TEST_F(ProfileTest, FirstStartSavesTheScenesStartingRecord) {
    PlayerProfile* profile = AddProfile([](PlayerProfile& p) {
        p.player.playerName = "Captain";
        p.player.inventory.items.push_back(MakeEntry("cash", "50"));
    });
    EXPECT_EQ(profile->InventoryValue("cash"), 50);
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value.playerName, "Captain");
    // Comparing the two JSON texts covers every saved field at once, so a field that is lost
    // between memory and store shows up without being listed here.
    EXPECT_EQ(DataManager::ToJson(stored.value), DataManager::ToJson(profile->player));
}

TEST_F(ProfileTest, StartingRecordIsSceneData) {
    // Makes the component types known by name, so that the loader can turn "type": "PlayerProfile"
    // in the text below into a component.
    RegisterProgressionComponents();
    test::TempDir assets;
    engine::JsonSceneLoader loader(assets.Path());
    // The profile sits under a parent on purpose, so that its detaching can be seen.
    // `gameSettings` gives one flag, and level 2 differs from the default 1, so a record that
    // ignored the scene data would fail.
    const char* text = R"({"name": "Island", "objects": [
      {"name": "Systems", "children": [
        {"name": "PlayerProfile", "components": [{"type": "PlayerProfile", "fields": {
          "csvFileName": "PlayerLevelData",
          "player": {"playerName": "Anne", "playerLevel": 2, "lastVisitedArea": 2,
                     "inventory": {"items": [{"key": "cash", "value": "300"}, {"key": "gems", "value": "5"}]},
                     "gameSettings": {"isMusicOn": false}}}}]}]}]})";
    engine::Scene& scene = engine_->ResetActiveScene("Island");
    ASSERT_TRUE(test::BuildSceneText(scene, loader, "Island", text));

    PlayerProfile* profile = PlayerProfile::Instance();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->gameObject().parent(), nullptr);  // detached and kept across loads
    EXPECT_EQ(&profile->gameObject().scene(), &engine_->persistentScene());
    EXPECT_EQ(profile->InventoryValue("cash"), 300);
    EXPECT_EQ(profile->InventoryValue("gems"), 5);
    // Areas are stored by number counting from 0: the 2 in the scene text is `Area3`, as 1 is
    // `Area2`.
    EXPECT_EQ(profile->player.lastVisitedArea, Area::Area3);
    EXPECT_FALSE(profile->player.gameSettings.isMusicOn);
    ASSERT_TRUE(profile->currentLevel);
    EXPECT_EQ(profile->currentLevel->level, 2);
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value.playerName, "Anne");
}

// The game start must go on past a missing manager: each absent one costs a log line, and the
// later steps still run, as the third message shows.
TEST_F(ProfileTest, GameStartWithoutClockTasksOrGameManagerLogsEachSkippedStep) {
    AddProfile();
    EXPECT_TRUE(log_.Contains("the scene has no TimeManager"));
    EXPECT_TRUE(log_.Contains("the scene has no TaskManager"));
    EXPECT_TRUE(log_.Contains("no game manager is wired in"));
}

// Changes fields of every kind, including an ally with a fractional value, then compares the
// complete text before and after a relaunch. A field that is saved but not read back, or the
// reverse, breaks the equality.
TEST_F(ProfileTest, StoredRecordRoundTripsAcrossALaunch) {
    PlayerProfile* profile = AddProfile();
    profile->player.playerId = "id-7";
    profile->player.playerLevel = 3;
    profile->player.playerExp = 250;
    profile->player.hasUsedPowerModeRvFree = true;
    profile->player.activeHumanSkin = "captain";
    profile->player.activeShipSkin = "galleon";
    profile->player.gameSettings.isMusicOn = false;
    auto ally = std::make_shared<AlliesData>();
    ally->allyNpcId = "gunner";
    ally->uniqueAllyId = "gunner-1";
    // 12.5 is exact in binary, so the text comparison does not depend on how floats are rounded
    // when written.
    ally->hp = 12.5f;
    profile->player.allies.allies.push_back(ally);
    // The fields assigned directly above are in memory only; they reach the store because this
    // call, like the two after it, saves the entire record.
    ASSERT_TRUE(profile->AddToInventoryValue("cash", 1250));
    ASSERT_TRUE(profile->RaiseStatistic("stat_totalKills", 12));
    profile->UpdateLastVisitedArea(Area::Area2);
    // Taken before the relaunch, because the text has to outlive the first profile object; that
    // pointer is not used afterwards.
    const std::string saved = DataManager::ToJson(profile->player);

    Relaunch();
    PlayerProfile* again = AddProfile();
    EXPECT_EQ(DataManager::ToJson(again->player), saved);
    EXPECT_EQ(again->player.lastVisitedArea, Area::Area2);
    EXPECT_EQ(again->InventoryValue("cash"), 1250);
    ASSERT_TRUE(again->currentLevel);
    // The stored record holds just the level number; the row is looked up again in the table at
    // each start.
    EXPECT_EQ(again->currentLevel->level, 3);
    EXPECT_FALSE(again->player.gameSettings.isMusicOn);
}

// Serialises a bare `Player` with no component or store involved, so a failure here points at the
// format and not at the game start.
TEST_F(ProfileTest, SavedTextHasTheDocumentedFormat) {
    Player player;
    player.playerLevel = 3;
    player.playerExp = 250;
    player.inventory.items.push_back(MakeEntry("cash", "1250"));
    player.attributes.values.push_back(MakeEntry("stat_totalKills", "12"));
    player.lastVisitedArea = Area::Area2;
    // Entry values are text even when they hold numbers ("1250" in quotes), while level and
    // experience are bare numbers. `Area2` is written as 1. Saves already on devices have this
    // shape, so a changed field name or type matters beyond this test.
    EXPECT_EQ(
        DataManager::ToJson(player),
        "{\"playerId\":null,\"playerName\":null,\"playerLevel\":3,\"playerExp\":250,"
        "\"hasUsedPowerModeRvFree\":false,\"inventory\":{\"items\":[{\"key\":\"cash\",\"value\":\"1250\","
        "\"name\":null}]},\"attributes\":{\"values\":[{\"key\":\"stat_totalKills\",\"value\":\"12\","
        "\"name\":null}]},\"lastVisitedArea\":1,\"allies\":{\"allies\":[]},\"activeHumanSkin\":\"default\","
        "\"activeShipSkin\":\"defaultShip\",\"gameSettings\":{\"isHapticOn\":true,\"isMusicOn\":true,"
        "\"isSFX\":true}}");
}

TEST_F(ProfileTest, LoadRepairsNullContainersAndSkinsWithoutSaving) {
    const std::string text =
        "{\"playerLevel\":2,\"inventory\":null,\"attributes\":null,\"allies\":null,\"gameSettings\":null,"
        "\"activeHumanSkin\":\"\",\"activeShipSkin\":null}";
    // Stored before the profile is added, since the record is read during its game start; a later
    // write would not be seen by it.
    prefs_->SetString("playerProfile", text);

    PlayerProfile* profile = AddProfile();

    // The input lacks fields such as `playerExp`, which a save would write out, so any save during
    // the load would change this text.
    EXPECT_EQ(Stored(), text);  // nothing saved at load
    EXPECT_EQ(profile->player.playerLevel, 2);
    EXPECT_TRUE(profile->player.inventory.items.empty());
    EXPECT_TRUE(profile->player.attributes.values.empty());
    EXPECT_TRUE(profile->player.allies.allies.empty());
    EXPECT_EQ(profile->player.activeHumanSkin, "default");
    EXPECT_EQ(profile->player.activeShipSkin, "defaultShip");
    // The whole settings object was null, so all three flags must fall back to true.
    EXPECT_TRUE(profile->player.gameSettings.isHapticOn && profile->player.gameSettings.isMusicOn &&
                profile->player.gameSettings.isSFX);

    // The first currency and statistic operations work on the repaired containers.
    EXPECT_TRUE(profile->AddToInventoryValue("cash", 30));
    EXPECT_TRUE(profile->RaiseStatistic("stat_totalEarned", 30));
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(stored.ok());
    // The repaired list was empty, so the addition had to create the entry: starting from 0,
    // adding 30 leaves one item with "30".
    ASSERT_EQ(stored.value.inventory.items.size(), 1u);
    EXPECT_EQ(stored.value.inventory.items[0]->value, "30");
}

// Null elements are legal JSON but would be null pointers in the entry lists. Removing them at
// load lets lookups go through the lists: of the two items here one remains, and its 7 cash is
// still found.
TEST_F(ProfileTest, LoadDropsNullEntriesInsideTheLists) {
    prefs_->SetString("playerProfile",
                      "{\"inventory\":{\"items\":[null,{\"key\":\"cash\",\"value\":\"7\",\"name\":null}]},"
                      "\"attributes\":{\"values\":[null]},\"allies\":{\"allies\":[null]}}");
    PlayerProfile* profile = AddProfile();
    ASSERT_EQ(profile->player.inventory.items.size(), 1u);
    EXPECT_EQ(profile->InventoryValue("cash"), 7);
    EXPECT_TRUE(profile->player.attributes.values.empty());
    EXPECT_TRUE(profile->player.allies.allies.empty());
    // The attribute list is empty after the null was dropped, so this lookup makes a new entry
    // with "0" instead of meeting a null.
    EXPECT_EQ(profile->GetAttributesAttributeDataByKey("damage")->value, "0");
}

// The rule under test: text that cannot be read is never overwritten, as the player's progress may
// still be in it. The session runs on a fresh record, and saving stays off.
TEST_F(ProfileTest, UnreadableStoredProfileIsKeptAndTheSessionPlaysUnsaved) {
    struct Case {
        const char* label;
        std::function<void(engine::Prefs&)> store;
    };
    // One case per way of failing: text that does not parse, a field of the wrong type, a fraction
    // where a whole number is needed, and a preference that is not text at all.
    const std::vector<Case> cases = {
        {"broken JSON", [](engine::Prefs& p) { p.SetString("playerProfile", "{\"playerLevel\":3,"); }},
        {"wrong type", [](engine::Prefs& p) { p.SetString("playerProfile", "{\"playerLevel\":\"three\"}"); }},
        {"fractional level", [](engine::Prefs& p) { p.SetString("playerProfile", "{\"playerLevel\":1.5}"); }},
        {"a number, not text", [](engine::Prefs& p) { p.SetInt("playerProfile", 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts every case without the profile kept from the previous one; the store is then
        // emptied so that the case's own value is the only one in it.
        Relaunch();
        prefs_->DeleteAll();
        c.store(*prefs_);
        // The raw preference is kept with its kind. Text alone would not do for the last case,
        // where an integer 5 replaced by a string would also count as overwritten.
        const auto before = prefs_->Find("playerProfile");
        ASSERT_TRUE(before);
        log_.Mark();

        PlayerProfile* profile = AddProfile([](PlayerProfile& p) { p.player.playerName = "Fresh"; });

        EXPECT_TRUE(profile->storedProfileUnreadable());
        EXPECT_FALSE(profile->storedProfileError().empty());
        EXPECT_FALSE(PlayerProfile::kUnreadableProfileMessage.empty());
        EXPECT_TRUE(log_.Contains("could not be read"));
        EXPECT_EQ(profile->player.playerName, "Fresh");  // the fresh in-memory record
        EXPECT_EQ(profile->player.playerLevel, 1);

        // The session plays: balances change in memory, nothing reaches the store.
        EXPECT_TRUE(profile->AddToInventoryValue("cash", 100));
        EXPECT_TRUE(profile->RaiseStatistic("stat_totalEarned", 100));
        // In a readable session this call saves at once, so it is a real attempt to write over the
        // kept text.
        profile->UpdateLastVisitedArea(Area::Area3);
        // Here false reports that nothing was stored. The currency and statistic calls above still
        // return true, so their result tells that the balance changed, not that it was saved.
        EXPECT_FALSE(profile->SavePlayerProfile());
        EXPECT_EQ(profile->InventoryValue("cash"), 100);
        const auto after = prefs_->Find("playerProfile");
        ASSERT_TRUE(after);
        EXPECT_EQ(after->kind, before->kind);
        EXPECT_EQ(after->text, before->text);
    }
}

TEST_F(ProfileTest, EntriesAreFoundCreatedAndRemovedByIdentity) {
    PlayerProfile* profile = AddProfile();
    const std::string afterStart = Stored();

    // A lookup creates { key, "0" } in memory only; it reaches storage with the next save.
    AttributeEntry gems = profile->GetInventoryAttributeDataByKey("gems");
    EXPECT_EQ(gems->value, "0");
    EXPECT_FALSE(gems->name.has_value());
    // Compares the shared pointers: a second lookup must return the object made by the first, not
    // an equal copy, or callers' changes would be lost.
    EXPECT_EQ(profile->GetInventoryAttributeDataByKey("gems"), gems);
    EXPECT_EQ(Stored(), afterStart);
    EXPECT_TRUE(profile->AddToInventoryValue("cash", 5));
    // Any save writes the complete record, so the "gems" entry created by a mere lookup goes out
    // together with the cash.
    EXPECT_NE(Stored().find("\"gems\""), std::string::npos);

    // Entries keep their identity while the list grows.
    AttributeEntry first = profile->GetAttributesAttributeDataByKey("damage");
    // A hundred new keys force the list to grow and move its elements. Since it holds shared
    // pointers, `first` still refers to the listed entry, and the "4" written through it is found
    // by the next lookup.
    for (int i = 0; i < 100; ++i) profile->GetAttributesAttributeDataByKey("upgrade_" + std::to_string(i));
    first->value = "4";
    profile->UpdatePlayerAttributes(first, false);
    EXPECT_EQ(profile->GetAttributesAttributeDataByKey("damage")->value, "4");

    // Add…Key appends a duplicate; the first one wins lookups; removal takes that very object.
    AttributeEntry duplicate = profile->AddInventoryAttributeDataKey("gems");
    duplicate->value = "99";
    EXPECT_EQ(profile->GetInventoryAttributeDataByKey("gems"), gems);
    // The second argument true means remove. Both entries have the key "gems"; a removal by key
    // would take the first one and fail the next check.
    profile->UpdatePlayerInventory(duplicate, true);
    EXPECT_EQ(profile->GetInventoryAttributeDataByKey("gems"), gems);
    profile->UpdatePlayerInventory(gems, true);
    EXPECT_EQ(Stored().find("\"gems\""), std::string::npos);
}

TEST_F(ProfileTest, UpdateWithANewObjectOfAnExistingKeyKeepsTheStoredValueButSaves) {
    PlayerProfile* profile = AddProfile();
    AttributeEntry kills = profile->GetAttributesAttributeDataByKey("stat_totalKills");
    kills->value = "3";
    profile->UpdatePlayerAttributes(kills, false);

    profile->player.playerExp = 42;  // in memory only, so the next save shows itself
    // The passed object is not in the list but its key is, so its "999" is dropped and the "3"
    // stays. The save still happens, which the marker value 42 in the store proves.
    profile->UpdatePlayerAttributes(MakeEntry("stat_totalKills", "999"), false);
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value.playerExp, 42);
    // One entry: the object with the known key was not appended as a duplicate either.
    ASSERT_EQ(stored.value.attributes.values.size(), 1u);
    EXPECT_EQ(stored.value.attributes.values[0]->value, "3");

    // With a key the list does not hold, the passed object itself is added, so a later lookup
    // returns this very pointer.
    AttributeEntry newFlag = MakeEntry("level_up_reward_2_collected", "0");
    profile->UpdatePlayerAttributes(newFlag, false);
    EXPECT_EQ(profile->GetAttributesAttributeDataByKey("level_up_reward_2_collected"), newFlag);
}

TEST_F(ProfileTest, InPlaceStatisticUpdatesLogTheAnalyticsLine) {
    PlayerProfile* profile = AddProfile();
    AttributeEntry kills = profile->GetAttributesAttributeDataByKey("stat_totalKills");
    AttributeEntry damage = profile->GetAttributesAttributeDataByKey("damage");
    log_.Mark();
    profile->UpdatePlayerAttributes(kills, false);
    // The record is updated all the same, but "damage" is not a statistic, so the total count of
    // analytics lines stays at one.
    profile->UpdatePlayerAttributes(damage, false);
    EXPECT_EQ(log_.Count("ProcessAnalyticsRequestsFromAttributes = stat_totalKills"), 1u);
    EXPECT_EQ(log_.Count("ProcessAnalyticsRequestsFromAttributes = "), 1u);
}

TEST_F(ProfileTest, LastVisitedAreaIgnoresTheOpenSea) {
    PlayerProfile* profile = AddProfile();
    profile->UpdateLastVisitedArea(Area::Area3);
    EXPECT_NE(Stored().find("\"lastVisitedArea\":2"), std::string::npos);

    const std::string before = Stored();
    profile->player.playerExp = 17;  // unsaved, so a save would show
    profile->UpdateLastVisitedArea(Area::OpenSeaWater);
    EXPECT_EQ(profile->player.lastVisitedArea, Area::Area3);
    // Had the open sea triggered a save, the experience of 17 would now be in the text, even with
    // the area unchanged.
    EXPECT_EQ(Stored(), before);

    profile->UpdateLastVisitedArea(Area::Port);
    EXPECT_NE(Stored().find("\"lastVisitedArea\":4"), std::string::npos);
}

// ---- Scene changes ----

class ProfileSceneChangeTest : public ProfileTest {
  protected:
    // Both islands share one builder, so differences after a load come from the profile logic and
    // not from the scenes. The hook notes the active scene's name on each call, which shows for
    // which scene a start ran.
    void SetUp() override {
        ProfileTest::SetUp();
        PlayerProfile::Hooks().initializeGame = [this] {
            ++initializations_;
            initializedScenes_.push_back(engine_->activeScene().name());
        };
        // Every island carries its own profile object with the same starting record (100 cash).
        // The profile comes first in the scene, so it starts the clock and tasks before they awake.
        auto island = [](engine::Scene& scene) {
            auto* profile = scene.CreateObject("PlayerProfile")->AddComponent<PlayerProfile>();
            // Filled after `AddComponent`, which works because the components awake after the
            // builder has finished; the game start then finds the 100 cash in place.
            profile->player.inventory.items.push_back(MakeEntry("cash", "100"));
            scene.CreateObject("Clock")->AddComponent<TimeManager>();
            scene.CreateObject("Tasks")->AddComponent<TaskManager>();
        };
        loader_->scenes["Island1"] = island;
        loader_->scenes["Island2"] = island;
    }

    // Returns the profile in charge after the load, which from the second load on is the kept one
    // and not the scene's copy. The frame must run before objects are counted, or the copy would
    // still be among them.
    PlayerProfile* LoadScene(const std::string& name) {
        std::string error;
        EXPECT_TRUE(engine_->LoadSceneNow(name, &error)) << error;
        engine_->RunFrames(1);  // the scene's copy goes at the end of the frame
        return PlayerProfile::Instance();
    }

    size_t ProfileCount() const { return engine_->FindObjectsOfType<PlayerProfile>(true).size(); }

    // Starts at 0 for each test, as GoogleTest builds a new fixture object per test.
    int initializations_ = 0;
    std::vector<std::string> initializedScenes_;
};

TEST_F(ProfileSceneChangeTest, TheKeptProfileStaysAndEachSceneInitialisesOnce) {
    PlayerProfile* kept = LoadScene("Island1");
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->AddToInventoryValue("cash", 500));

    PlayerProfile* after = LoadScene("Island2");
    EXPECT_EQ(after, kept);
    EXPECT_EQ(ProfileCount(), 1u);
    // 100 from the first island plus 500 added; taking over the second island's record would give
    // 100 again.
    EXPECT_EQ(kept->InventoryValue("cash"), 600);  // the scene's starting record is not taken
    EXPECT_EQ(initializations_, 2);
    EXPECT_EQ(initializedScenes_, (std::vector<std::string>{"Island1", "Island2"}));
    // Two loads, two game starts: the first by the profile that is kept, the second by the copy
    // before it goes.
    EXPECT_EQ(log_.Count("Hello, it is I - THE GAME"), 2u);
    EXPECT_EQ(log_.Count("InitTasks"), 2u);
    // The new scene's clock was started by the copy's game start.
    auto* time = TimeManager::Instance();
    ASSERT_TRUE(time);
    EXPECT_TRUE(time->started());
    // The clock must be the new island's own; a pointer left over from the previous scene would
    // fail here.
    EXPECT_EQ(&time->gameObject().scene(), &engine_->activeScene());
}

TEST_F(ProfileSceneChangeTest, AFullResetIsNotUndoneByTheKeptProfile) {
    PlayerProfile* kept = LoadScene("Island1");
    ASSERT_TRUE(kept->AddToInventoryValue("cash", 500));
    kept->player.playerLevel = 5;
    ASSERT_TRUE(kept->SavePlayerProfile());

    // Clears the store only: the kept profile still holds 600 cash and level 5 in memory, and must
    // not write them back during the next load.
    prefs_->DeleteAll();  // the full reset deletes every stored preference, then loads a scene
    PlayerProfile* after = LoadScene("Island2");

    EXPECT_EQ(after, kept);
    EXPECT_EQ(ProfileCount(), 1u);
    // The copy first-saved its starting record into the kept profile, and the level follows it.
    EXPECT_EQ(kept->InventoryValue("cash"), 100);
    EXPECT_EQ(kept->player.playerLevel, 1);
    // The row is derived from the level, so it has to be looked up anew when the record is
    // replaced; otherwise level 1 would play with the row of level 5.
    ASSERT_TRUE(kept->currentLevel);
    EXPECT_EQ(kept->currentLevel->level, 1);
    ASSERT_TRUE(prefs_->HasKey("playerProfile"));

    // Later writes go through the kept profile and build on the reset record.
    ASSERT_TRUE(kept->AddToInventoryValue("cash", 5));
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value.playerLevel, 1);
    ASSERT_EQ(stored.value.inventory.items.size(), 1u);
    // 100 from the reset record plus 5. A value of 605 would mean that the old balance had
    // survived in memory.
    EXPECT_EQ(stored.value.inventory.items[0]->value, "105");
}

TEST_F(ProfileSceneChangeTest, AProfileChangedOutsideIsReloadedByTheNextScene) {
    PlayerProfile* kept = LoadScene("Island1");
    Player edited = kept->player;
    edited.playerLevel = 4;
    // Writes straight to the store, past the kept profile, whose own level is still the old one
    // until the next scene's start reads the store again.
    ASSERT_TRUE(DataManager::SaveData(edited, "playerProfile"));
    LoadScene("Island2");
    // Read through the old pointer: the reload fills the kept object in place, so references to it
    // held elsewhere see the new level.
    EXPECT_EQ(kept->player.playerLevel, 4);
    ASSERT_TRUE(kept->currentLevel);
    EXPECT_EQ(kept->currentLevel->level, 4);
}

TEST_F(ProfileSceneChangeTest, AnUnreadableProfileStaysUnsavedUntilAResetClearsIt) {
    prefs_->SetString("playerProfile", "{broken");
    PlayerProfile* kept = LoadScene("Island1");
    ASSERT_TRUE(kept->storedProfileUnreadable());
    ASSERT_TRUE(kept->AddToInventoryValue("cash", 40));

    // The next scene finds the same unreadable text: the session record goes on, still unsaved.
    LoadScene("Island2");
    EXPECT_TRUE(kept->storedProfileUnreadable());
    // 100 from the starting record plus 40. The second island's copy must not replace the running
    // session with its own 100.
    EXPECT_EQ(kept->InventoryValue("cash"), 140);
    EXPECT_EQ(Stored(), "{broken");

    // A full reset removes the broken text; the next scene first-saves and saving resumes.
    prefs_->DeleteAll();
    LoadScene("Island1");
    EXPECT_FALSE(kept->storedProfileUnreadable());
    // The reset also ends the unsaved session: its 140 is given up for the scene's starting 100,
    // which is now stored.
    EXPECT_EQ(kept->InventoryValue("cash"), 100);
    ASSERT_TRUE(kept->AddToInventoryValue("cash", 1));
    const auto stored = DataManager::LoadData<Player>("playerProfile");
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.value.inventory.items.size(), 1u);
    // 100 plus 1, read from the store itself, shows that saves get through again.
    EXPECT_EQ(stored.value.inventory.items[0]->value, "101");
}

}  // namespace
}  // namespace tavrin
