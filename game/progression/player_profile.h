// The player profile: the one persistent player record, its ledger of balances and statistics, the
// level table, and the game start that every area scene runs first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "game/core/area.h"
#include "game/persistence/load_result.h"
#include "game/progression/player_level.h"
#include "game/progression/player_record.h"

namespace tavrin {

// Calls from the profile into subsystems that plug themselves in. Any of them may be empty; the step
// then does nothing (the game-start steps log that they were skipped).
struct PlayerProfileHooks {
    // Last step of the game start: the scene's TavrinGameManager::InitializeGame. Set by the game
    // manager's code; nothing else initialises a scene.
    std::function<void()> initializeGame;
    // The remote configuration's level table while BackendLoginManager's useRemoteConfig is set, else
    // null. An empty table is not used (the CSV table is read instead).
    std::function<const std::vector<PlayerLevel>*()> remoteLevelData;
    // The application's target frame rate (the game start asks for 30).
    std::function<void(int)> setTargetFrameRate;

    // Experience display (XPCanvas), when the scene has one.
    std::function<void()> levelUpHappened;                   // LevelUpHappened() then RefreshXp()
    std::function<void()> refreshXp;                         // RefreshXp()
    std::function<void()> showMaxLevel;                      // bar full with the text "MAX LEVEL"
    std::function<void(int32_t level)> recordLevelUpReward;  // LevelUpTest(level, false)
    // The active controller's health re-reads the level table (PlayerHealth.SetValues).
    std::function<void()> refreshPlayerHealth;
    // Analytics, when the services manager exists.
    std::function<void(int32_t level)> logPlayerLevelDesignEvent;
    std::function<void(const std::string& eventName, const std::string& value)> sendAttributionEvent;
};

class PlayerProfile : public engine::Component {
    ENGINE_COMPONENT(PlayerProfile)

  public:
    static constexpr std::string_view kHelloLog =
        "<color=lime>::: Hello, it is I - THE GAME. This must be initialized first! </color>";
    static constexpr std::string_view kMaxLevelLog =
        "The level does not exist - we will not level up the player, but his XP will be increased and saved!";
    static constexpr std::string_view kStatLogPrefix = "ProcessAnalyticsRequestsFromAttributes = ";
    // What the interface shows when the stored profile could not be read.
    static constexpr std::string_view kUnreadableProfileMessage =
        "Your saved progress could not be read. It has been kept unchanged, but this session "
        "will not be saved.";
    static constexpr int kTargetFrameRate = 30;
    static constexpr float kLevelUpDelay = 0.01f;     // after the threshold is reached, real time
    static constexpr float kLevelUpGuardTime = 3.0f;  // real time

    // Storage keys of the records (the profile's own and those of other subsystems).
    std::string profileKey = "playerProfile";
    std::string missionKey = "missionData";
    std::string progressKey = "progressData";
    std::string persistentTasksKey = "persistentTaskData";
    std::string chestUnlockKey = "persistentChestData";
    // The live record. As scene data it is the starting record of a first start.
    Player player;
    // The level-table row of player.playerLevel; empty when the table has no such row.
    std::optional<PlayerLevel> currentLevel;
    // The level table; empty until the game start fills it.
    std::vector<PlayerLevel> levelData;
    // Text resources of the level table and of the developer conversion.
    std::string csvFileName = "PlayerLevelData";
    std::string csvToJsonFile = "PlayerLevelData";
    // Set for 3 s after a level-up started; not saved. The guard holds only until levelUpGuardUntil
    // (unscaled engine time), so a lost clearing timer cannot block level-ups for good.
    bool levelUpGuard = false;
    double levelUpGuardUntil = 0;

    void VisitFields(engine::FieldVisitor& v) override;

    // The kept profile: the one registered by the first initialisation, else the first in the scene.
    static PlayerProfile* Instance();
    static PlayerProfileHooks& Hooks();

    // Runs the game start (see the .cpp): registers or discards this copy, then level table, stored
    // record, time manager, task manager, current level, scene initialisation.
    void Awake() override;
    void OnDestroy() override;

    // ---- Entries ----
    // The first entry with the key (ordinal comparison); when there is none a new { key, "0" } is
    // appended and returned. Never null; does not save.
    AttributeEntry GetInventoryAttributeDataByKey(std::string_view key);
    AttributeEntry GetAttributesAttributeDataByKey(std::string_view key);
    // Appends { key, "0" } without looking for an existing entry; does not save.
    AttributeEntry AddInventoryAttributeDataKey(std::string_view key);
    AttributeEntry AddAttributeAttributeDataKey(std::string_view key);
    // With removeAtrribute: removes that very entry object. Otherwise appends `data` unless an entry with
    // its key exists (callers change the stored entry in place first). Then saves the profile.
    void UpdatePlayerInventory(const AttributeEntry& data, bool removeAtrribute);
    // As UpdatePlayerInventory; an existing "stat_" entry updated in place logs kStatLogPrefix + key.
    void UpdatePlayerAttributes(const AttributeEntry& data, bool removeAtrribute);

    // ---- The ledger (steps 1-4 of a currency change; the caller refreshes the display) ----
    // Adds `amount` (negative spends) to the inventory entry `key`, creating it if missing: the stored
    // text is parsed as a 64-bit integer, the sum saturates at the 32-bit range and is written back as
    // decimal text, then the profile is saved. Text that is not an integer is logged as an error and left
    // unchanged (nothing is saved); returns false then.
    bool AddToInventoryValue(std::string_view key, int64_t amount);
    // Raises the statistic `key` by `amount`, computed in double and written as the shortest text that
    // reads back to the same value; saved. Unparsable text is logged and left unchanged (false).
    bool RaiseStatistic(std::string_view key, double amount);
    // Reads without creating: the balance (clamped to 32 bits), 0 when missing or unparsable.
    int32_t InventoryValue(std::string_view key) const;
    // The statistic, 0 when missing or unparsable.
    double StatisticValue(std::string_view key) const;

    // ---- Storage ----
    // Stores `player` under profileKey. Refused (false) while the stored profile is unreadable, so that
    // it is never overwritten, and by a scene's copy that is about to go.
    bool SavePlayerProfile();
    // The record stored under profileKey, repaired for use (RepairLoadedPlayer) when it was read.
    LoadResult<Player> LoadPlayerData() const;
    // True when the stored profile could not be read at the game start: the session plays on a fresh
    // in-memory record and nothing is saved.
    bool storedProfileUnreadable() const { return storedProfileUnreadable_; }
    const std::string& storedProfileError() const { return storedProfileError_; }

    // Ignored for OpenSeaWater; otherwise sets lastVisitedArea and saves.
    void UpdateLastVisitedArea(Area area);

    // ---- Levels ----
    void UpdateCurrentLevel();
    // True when the level table has a row with that level (it answers whether the level exists).
    bool MaxLevel(int32_t lvl) const;
    // The first row of the level, or null.
    const PlayerLevel* FindLevel(int32_t lvl) const { return FindLevelRow(levelData, lvl); }
    void AddExp(int32_t val);
    void LevelUp();
    void ReEnableLevelUp();
    // Developer operation: AddExp(20).
    void AddRandomXpTest();

    // ---- Level table ----
    // Replaces levelData with the rows of csvFileName. A missing resource or a malformed row (missing
    // column, cell that does not parse, fractional "hpRegenRate") is logged as an error naming the row
    // and column, and levelData is left as it was. Returns whether the table was replaced.
    bool ImportCsv();
    // The rows of csvToJsonFile (empty, logged, when malformed); levelData is not touched.
    std::vector<PlayerLevel> GetPlayerDataFromCsv() const;
    // Developer conversion: the remote-configuration JSON of the csvToJsonFile table, with
    // generalSettings.useInterstitials true; written to the log and returned.
    std::string CsvToBackendJson() const;

  private:
    // The steps after registration, run by the scene's copy `source` on the kept profile (this).
    void RunGameStart(PlayerProfile& source);
    static bool ReadLevelTable(std::string_view resource, std::vector<PlayerLevel>& out);
    static AttributeEntry FindEntry(const std::vector<AttributeEntry>& list, std::string_view key);

    bool storedProfileUnreadable_ = false;
    std::string storedProfileError_;
    bool duplicate_ = false;  // a scene's later copy: it runs the game start on the kept one, then goes
};

// Registers the progression components (PlayerProfile).
void RegisterProgressionComponents();

}  // namespace tavrin
