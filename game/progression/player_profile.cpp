// The player profile: game start, entries and ledger, storage, levels and the level table.
#include "game/progression/player_profile.h"

#include <algorithm>
#include <array>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "game/core/time_manager.h"
#include "game/persistence/csv_reader.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/unreadable_keys.h"
#include "game/poi/task_manager.h"
#include "game/progression/ledger_text.h"
#include "game/services/backend_remote_config.h"

namespace tavrin {

namespace {

// The profile kept across scene loads (registered by the first initialisation, or found by Instance).
engine::Ref<PlayerProfile> g_kept;

constexpr const char* kLevelUpTimer = "PlayerProfile.LevelUp";
constexpr const char* kReEnableLevelUpTimer = "PlayerProfile.ReEnableLevelUp";

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and ClampBalance brings
// it back to 32 bits. Plain int addition at the upper limit would be undefined behaviour.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    return ClampBalance(static_cast<int64_t>(a) + static_cast<int64_t>(b));
}

}  // namespace

void PlayerProfile::VisitFields(engine::FieldVisitor& v) {
    v("profileKey", profileKey);
    v("missionKey", missionKey);
    v("progressKey", progressKey);
    v("persistentTasksKey", persistentTasksKey);
    v("chestUnlockKey", chestUnlockKey);
    v("player", player);
    v("csvFileName", csvFileName);
    v("csvToJsonFile", csvToJsonFile);
}

// Searches the scene only while no kept profile is known, then remembers what it found; this lets
// other components reach the profile before its Awake has run. Null when no engine is running or
// no profile exists, so callers must test the result.
PlayerProfile* PlayerProfile::Instance() {
    if (PlayerProfile* kept = g_kept.Get()) return kept;
    if (engine::Engine* e = engine::Engine::Current()) g_kept = e->FindObjectOfType<PlayerProfile>();
    return g_kept.Get();
}

// A local static is built on first use, so hooks can be filled in whatever the order of static
// initialisation. Hooks that nobody sets stay empty, which is why each is tested before its call.
PlayerProfileHooks& PlayerProfile::Hooks() {
    static PlayerProfileHooks hooks;
    return hooks;
}

// ---- Game start ----

void PlayerProfile::Awake() {
    PlayerProfile* kept = g_kept.Get();
    PlayerProfile* target = this;
    // kept equals this when Instance found this object before its Awake ran; it must then still be
    // made persistent, not treated as a duplicate.
    if (!kept || kept == this) {
        // Detached first, so that it does not hang under a parent that goes away with the scene.
        gameObject().SetParent(nullptr);
        engine().DontDestroyOnLoad(&gameObject());
        g_kept = this;
    } else {
        // A scene's own copy: it runs the game start on the kept profile (so a reset store is loaded or
        // first-saved into the record everyone writes through), then goes at the end of the frame.
        duplicate_ = true;
        scene().Destroy(&gameObject());
        target = kept;
    }
    // The argument is always the scene's own component, even when the work runs on the kept
    // profile: it supplies the table name and the starting player of this scene.
    target->RunGameStart(*this);
}

void PlayerProfile::OnDestroy() {
    // A duplicate is destroyed as well, and it must not clear the reference to the kept profile.
    if (g_kept.Get() == this) g_kept.Reset();
}

// The order matters: the level table and the stored player must both be in place before the
// current level can be looked up, and the game is initialised only after that, so the hook finds
// level and player ready. Everything is written to this object; source is only read.
void PlayerProfile::RunGameStart(PlayerProfile& source) {
    spdlog::info("{}", kHelloLog);
    const PlayerProfileHooks& hooks = Hooks();

    // Level table: the remote one when it is in use and holds rows, else the scene's CSV table.
    bool tableSet = false;
    if (hooks.remoteLevelData) {
        if (const std::vector<PlayerLevel>* remote = hooks.remoteLevelData()) {
            if (!remote->empty()) {
                levelData = *remote;
                tableSet = true;
                spdlog::info("PlayerProfile: level table from the remote configuration ({} levels)",
                             remote->size());
            } else {
                spdlog::warn("PlayerProfile: the remote configuration holds no level table; reading \"{}\"",
                             source.csvFileName);
            }
        }
    }
    if (!tableSet) {
        std::vector<PlayerLevel> rows;
        // When the read fails, levelData keeps what it held, which on a later scene load is the
        // table of the previous start.
        if (ReadLevelTable(source.csvFileName, rows)) levelData = std::move(rows);
    }

    // Stored record: loaded, first-saved, or (unreadable) left alone while the session plays unsaved.
    LoadResult<Player> stored = LoadPlayerData();
    switch (stored.status) {
        case LoadStatus::Ok:
            player = std::move(stored.value);
            storedProfileUnreadable_ = false;
            storedProfileError_.clear();
            break;
        case LoadStatus::Absent:
            // With the store emptied, the kept profile still holds the player of the earlier
            // session; without this the save below would write that player back. When source is
            // this object, it already holds the starting values.
            if (&source != this) player = source.player;
            // Cleared before the save, because SavePlayerProfile refuses to write while the flag
            // is set.
            storedProfileUnreadable_ = false;
            storedProfileError_.clear();
            SavePlayerProfile();
            break;
        case LoadStatus::Unreadable:
            // From here on SavePlayerProfile returns false, so nothing in the session overwrites
            // the stored text. A later game start that reads the record, or finds none, lifts
            // this.
            storedProfileUnreadable_ = true;
            storedProfileError_ = stored.error;
            spdlog::error(
                "PlayerProfile: the stored profile \"{}\" could not be read ({}); it is kept as it is, and "
                "this "
                "session plays on a fresh profile that is not saved",
                profileKey, stored.error);
            break;
    }

    if (TimeManager* time = TimeManager::Instance()) {
        time->TimeStart();
    } else {
        spdlog::info("PlayerProfile: the scene has no TimeManager; the clock is not started");
    }
    if (TaskManager* tasks = TaskManager::Instance()) {
        tasks->InitTasks();
    } else {
        spdlog::info("PlayerProfile: the scene has no TaskManager; tasks are not initialised");
    }

    UpdateCurrentLevel();
    if (!currentLevel && !levelData.empty()) {
        // A stored level beyond the table would block experience for good: the top level is used.
        const auto top = std::max_element(levelData.begin(), levelData.end(),
                                          [](const PlayerLevel& a, const PlayerLevel& b) { return a.level < b.level; });
        // Only a level above the table is lowered: with a top level of 20, a stored 25 becomes 20.
        // A level below the table or in a gap keeps its value and ends in the error below. The
        // change is made in memory and reaches the store with the next save.
        if (player.playerLevel > top->level) {
            spdlog::warn("PlayerProfile: the stored playerLevel is {}, above the table's top level {}; {} is used",
                         player.playerLevel, top->level, top->level);
            player.playerLevel = top->level;
            UpdateCurrentLevel();
        }
    }
    if (!currentLevel)
        spdlog::error("PlayerProfile: the level table has no row for level {}", player.playerLevel);

    if (hooks.initializeGame) {
        hooks.initializeGame();
    } else {
        spdlog::info("PlayerProfile: no game manager is wired in; the scene is not initialised");
    }
    if (hooks.setTargetFrameRate) hooks.setTargetFrameRate(kTargetFrameRate);
}

// ---- Entries ----

AttributeEntry PlayerProfile::FindEntry(const std::vector<AttributeEntry>& list, std::string_view key) {
    // Null entries are skipped, and the first entry with the key wins. The result shares the
    // list's own object, so changing its value changes the profile.
    for (const AttributeEntry& entry : list)
        if (entry && entry->key == key) return entry;
    return nullptr;
}

namespace {

// Starts at "0" rather than empty text, so the ledger methods can parse a new entry and add to it.
AttributeEntry NewEntry(std::string_view key) {
    auto entry = std::make_shared<AttributeData>();
    entry->key = std::string(key);
    entry->value = "0";
    return entry;
}

// Removes the very entry object; true when it was in the list.
bool RemoveEntry(std::vector<AttributeEntry>& list, const AttributeEntry& entry) {
    // Compares the shared pointers, not the keys, so another object with the same key is not
    // removed.
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

// Creates the entry when it is missing, so even a mere lookup can grow the list; nothing is saved
// here. Use InventoryValue to read without that effect.
AttributeEntry PlayerProfile::GetInventoryAttributeDataByKey(std::string_view key) {
    if (AttributeEntry found = FindEntry(player.inventory.items, key)) return found;
    return player.inventory.items.emplace_back(NewEntry(key));
}

AttributeEntry PlayerProfile::GetAttributesAttributeDataByKey(std::string_view key) {
    if (AttributeEntry found = FindEntry(player.attributes.values, key)) return found;
    return player.attributes.values.emplace_back(NewEntry(key));
}

// Appends without looking for the key. Meant for a key not yet in the list: after a duplicate,
// lookups would go on returning the earlier entry.
AttributeEntry PlayerProfile::AddInventoryAttributeDataKey(std::string_view key) {
    return player.inventory.items.emplace_back(NewEntry(key));
}

AttributeEntry PlayerProfile::AddAttributeAttributeDataKey(std::string_view key) {
    return player.attributes.values.emplace_back(NewEntry(key));
}

// An entry whose key is already listed is not replaced, so value changes must be made on the
// object the lookup returned; the call then serves to save them. It saves even when the list did
// not change, but not when data is null.
void PlayerProfile::UpdatePlayerInventory(const AttributeEntry& data, bool removeAtrribute) {
    if (!data) {
        spdlog::error("PlayerProfile: UpdatePlayerInventory was given no entry");
        return;
    }
    auto& items = player.inventory.items;
    if (removeAtrribute) {
        RemoveEntry(items, data);
    } else if (!FindEntry(items, data->key)) {
        items.push_back(data);
    }
    SavePlayerProfile();
}

void PlayerProfile::UpdatePlayerAttributes(const AttributeEntry& data, bool removeAtrribute) {
    if (!data) {
        spdlog::error("PlayerProfile: UpdatePlayerAttributes was given no entry");
        return;
    }
    auto& values = player.attributes.values;
    if (removeAtrribute) {
        RemoveEntry(values, data);
    } else if (AttributeEntry existing = FindEntry(values, data->key)) {
        // Logged only when the caller passes the listed object itself, which is how RaiseStatistic
        // arrives here.
        if (existing == data && data->key.find("stat_") != std::string::npos)
            spdlog::info("{}{}", kStatLogPrefix, data->key);
    } else {
        values.push_back(data);
    }
    SavePlayerProfile();
}

// ---- Ledger ----

bool PlayerProfile::AddToInventoryValue(std::string_view key, int64_t amount) {
    // A missing entry is created with "0", so the first credit needs no special case: an amount of
    // 30 leaves "30".
    AttributeEntry entry = GetInventoryAttributeDataByKey(key);
    const std::optional<int64_t> stored = ParseBalance(entry->value);
    if (!stored) {
        // Stops before anything is written, so the unparsable text stays in the entry instead of
        // being replaced by a sum that starts from 0.
        spdlog::error(
            "PlayerProfile: inventory entry \"{}\" holds \"{}\", which is not a whole number; "
            "the balance is left unchanged",
            key, entry->value);
        return false;
    }
    entry->value = BalanceText(AddBalances(*stored, amount));
    // The entry is already in the list and was changed in place, so this call only saves the
    // profile.
    UpdatePlayerInventory(entry, false);
    return true;
}

// Works like AddToInventoryValue but on the attributes and in floating point, creating a missing
// entry and saving through UpdatePlayerAttributes.
bool PlayerProfile::RaiseStatistic(std::string_view key, double amount) {
    AttributeEntry entry = GetAttributesAttributeDataByKey(key);
    const std::optional<double> stored = ParseStatistic(entry->value);
    if (!stored) {
        spdlog::error(
            "PlayerProfile: attribute \"{}\" holds \"{}\", which is not a number; it is left unchanged", key,
            entry->value);
        return false;
    }
    entry->value = StatisticText(*stored + amount);
    UpdatePlayerAttributes(entry, false);
    return true;
}

// Never creates an entry: a missing or unparsable one reads as 0. Balances are kept in 64 bits, so
// a larger one is clamped to fit the result and the stored text keeps its full value.
int32_t PlayerProfile::InventoryValue(std::string_view key) const {
    const AttributeEntry entry = FindEntry(player.inventory.items, key);
    if (!entry) return 0;
    return ClampBalance(ParseBalance(entry->value).value_or(0));
}

double PlayerProfile::StatisticValue(std::string_view key) const {
    const AttributeEntry entry = FindEntry(player.attributes.values, key);
    if (!entry) return 0.0;
    return ParseStatistic(entry->value).value_or(0.0);
}

// ---- Storage ----

bool PlayerProfile::SavePlayerProfile() {
    // The kept profile owns the record; a write from the scene's copy would replace it with that
    // copy's player.
    if (duplicate_) {
        spdlog::debug("PlayerProfile: a scene's copy of the profile does not save");
        return false;
    }
    if (storedProfileUnreadable_) {
        spdlog::debug("PlayerProfile: not saved; the unreadable stored profile is kept as it is");
        return false;
    }
    return DataManager::SaveData(player, profileKey);
}

// Absent and unreadable results pass through as they are. A record that parses is repaired first
// and checked afterwards, so only what the repair leaves wrong makes it unreadable.
LoadResult<Player> PlayerProfile::LoadPlayerData() const {
    LoadResult<Player> result = DataManager::LoadData<Player>(profileKey);
    if (!result.ok()) return result;
    RepairLoadedPlayer(result.value);
    if (std::string problem = CheckLoadedPlayer(result.value, profileKey); !problem.empty()) {
        // Read but not usable: kept as it is, as unreadable text is.
        UnreadableKeys::Hold(profileKey, problem);
        // The message is moved only now, after Hold has been given it. The player that was read is
        // dropped, so no caller can go on with a record that failed the check.
        return {LoadStatus::Unreadable, Player{}, std::move(problem)};
    }
    return result;
}

void PlayerProfile::UpdateLastVisitedArea(Area area) {
    // The open sea does not replace the stored area, so the last other area visited stays on
    // record.
    if (area == Area::OpenSeaWater) return;
    player.lastVisitedArea = area;
    SavePlayerProfile();
}

// ---- Levels ----

void PlayerProfile::UpdateCurrentLevel() {
    // Keeps a copy of the row, not a pointer, so replacing levelData cannot leave it dangling. In
    // return it must be called again after the level or the table changes; it is empty when no row
    // matches.
    const PlayerLevel* row = FindLevel(player.playerLevel);
    currentLevel = row ? std::optional<PlayerLevel>(*row) : std::nullopt;
}

// True when the table has a row for lvl, meaning that the level exists. Callers pass the next
// level and take false as being at the top.
bool PlayerProfile::MaxLevel(int32_t lvl) const {
    return FindLevel(lvl) != nullptr;
}

void PlayerProfile::AddExp(int32_t val) {
    spdlog::info("Add Exp <color=lime>+{}</color>", val);
    const PlayerProfileHooks& hooks = Hooks();
    // At the top level the experience is not added at all, so playerExp stops growing there.
    if (!MaxLevel(SaturatingAdd(player.playerLevel, 1))) {
        spdlog::info("{}", kMaxLevelLog);
        if (hooks.showMaxLevel) hooks.showMaxLevel();
        if (hooks.refreshXp) hooks.refreshXp();
        return;
    }
    player.playerExp = SaturatingAdd(player.playerExp, val);
    SavePlayerProfile();
    // playerExp is a running total that a level-up does not reset, so maxExp is compared with the
    // whole sum: at a maxExp of 100, going from 90 by 20 gives 110 and starts the timer. One call
    // starts at most one level-up, even when the total passes several levels.
    if (currentLevel && player.playerExp >= currentLevel->maxExp) {
        Invoke(
            kLevelUpTimer, kLevelUpDelay,
            [this] {
                LevelUp();
                if (Hooks().levelUpHappened) Hooks().levelUpHappened();
            },
            /*realtime=*/true);
    }
    // Runs before the delayed level-up, so the display shows the new experience while still on the
    // old level.
    if (hooks.refreshXp) hooks.refreshXp();
}

void PlayerProfile::LevelUp() {
    const double now = engine().time().unscaledTime;
    // The guard holds only while the flag is set and its time has not run out, so a lost timer
    // cannot block level-ups for good. Unscaled time matches the realtime timer, so a changed time
    // scale affects neither.
    if (levelUpGuard && now < levelUpGuardUntil) return;
    levelUpGuard = true;
    levelUpGuardUntil = now + kLevelUpGuardTime;
    // A component timer rather than a tween, so that a scene start killing all tweens cannot leave the
    // guard set for good.
    Invoke(
        kReEnableLevelUpTimer, kLevelUpGuardTime, [this] { ReEnableLevelUp(); }, /*realtime=*/true);

    const PlayerProfileHooks& hooks = Hooks();
    // Asked again although AddExp has already checked, because the call arrives after a delay and
    // the level may have risen meanwhile.
    if (!MaxLevel(SaturatingAdd(player.playerLevel, 1))) {
        spdlog::info("{}", kMaxLevelLog);
        if (hooks.showMaxLevel) hooks.showMaxLevel();
        if (hooks.refreshXp) hooks.refreshXp();
        return;
    }
    spdlog::info("PlayerProfile:LevelUp()");
    // The level is raised and saved before anything else, and currentLevel follows before the
    // hooks run, so health and rewards are worked out from the new level.
    player.playerLevel += 1;
    SavePlayerProfile();
    UpdateCurrentLevel();
    // Goes through the ledger and so saves the profile a second time, now with the statistic
    // included.
    RaiseStatistic(profile_keys::kStatLevelUps, 1.0);
    if (hooks.refreshPlayerHealth) hooks.refreshPlayerHealth();
    if (hooks.recordLevelUpReward) hooks.recordLevelUpReward(player.playerLevel);
    if (hooks.logPlayerLevelDesignEvent) hooks.logPlayerLevelDesignEvent(player.playerLevel);
    constexpr std::array<int32_t, 5> kAttributionLevels = {3, 6, 9, 12, 15};
    // The level rises by exactly one per call, so none of the listed levels is jumped over here.
    // Reaching 6 sends "Level_6_reached" with the value "6"; reaching 7 sends nothing.
    if (hooks.sendAttributionEvent && std::find(kAttributionLevels.begin(), kAttributionLevels.end(),
                                                player.playerLevel) != kAttributionLevels.end()) {
        const std::string level = BalanceText(player.playerLevel);
        hooks.sendAttributionEvent("Level_" + level + "_reached", level);
    }
}

void PlayerProfile::ReEnableLevelUp() {
    levelUpGuard = false;
}

void PlayerProfile::AddRandomXpTest() {
    AddExp(20);
}

// ---- Level table ----

bool PlayerProfile::ReadLevelTable(std::string_view resource, std::vector<PlayerLevel>& out) {
    // out is assigned only after the whole table has been converted, so on a missing or malformed
    // table the caller's rows stay untouched.
    const std::optional<std::vector<CsvRow>> rows = CSVReader::TryRead(resource);
    if (!rows) {
        spdlog::error("PlayerProfile: the level table \"{}\" was not found; no levels are loaded", resource);
        return false;
    }
    LevelTableResult table = ConvertLevelRows(*rows);
    if (!table.ok()) {
        spdlog::error("PlayerProfile: the level table \"{}\" is malformed at {}; the import is aborted",
                      resource, table.error);
        return false;
    }
    out = std::move(table.rows);
    return true;
}

bool PlayerProfile::ImportCsv() {
    return ReadLevelTable(csvFileName, levelData);
}

// A failed read gives an empty list, since the local vector is then never filled.
std::vector<PlayerLevel> PlayerProfile::GetPlayerDataFromCsv() const {
    std::vector<PlayerLevel> rows;
    ReadLevelTable(csvToJsonFile, rows);
    return rows;
}

// Reads csvToJsonFile, which may differ from the table the game plays with, and leaves levelData
// of the profile alone. If that table cannot be read, the text is still produced, with an empty
// level list.
std::string PlayerProfile::CsvToBackendJson() const {
    BackendRemoteConfig record;
    record.generalSettings.emplace().useInterstitials = true;
    record.levelData = GetPlayerDataFromCsv();
    std::string json = DataManager::ToBackendJson(record);
    spdlog::info("{}", json);
    return json;
}

void RegisterProgressionComponents() {
    engine::ComponentRegistry::Global().Register<PlayerProfile>();
}

}  // namespace tavrin
