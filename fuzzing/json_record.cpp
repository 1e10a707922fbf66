// Fuzz target: save-format JSON text -> every record the game stores, then the way back.
//
// Each input is read as each stored record type. Whatever reads must survive a save: its text reads
// again, and saving that gives the same text (floats keep their bits, nulls stay null).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzing/fuzz_support.h"
#include "game/characters/npc_area.h"
#include "game/persistence/data_manager.h"
#include "game/poi/task_manager.h"
#include "game/progression/ledger_text.h"
#include "game/progression/mission_progress.h"
#include "game/progression/player_record.h"
#include "game/progression/quest_data.h"

namespace {

using tavrin::DataManager;

template <class T>
void CheckRoundTrip(const T& value) {
    const std::string saved = DataManager::ToJson(value);
    FUZZ_CHECK(!saved.empty());
    const tavrin::LoadResult<T> again = DataManager::FromJson<T>(saved);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(DataManager::ToJson(again.value) == saved);
}

// The ledger reads each entry's text as a balance or a statistic.
void CheckLedgerText(const std::string& text) {
    if (const auto balance = tavrin::ParseBalance(text)) {
        const int32_t clamped = tavrin::ClampBalance(*balance);
        FUZZ_CHECK(tavrin::ParseBalance(tavrin::BalanceText(clamped)) == clamped);
        (void)tavrin::AddBalances(*balance, *balance);
        (void)tavrin::AddBalances(*balance, -*balance);
    }
    if (const auto statistic = tavrin::ParseStatistic(text)) {
        FUZZ_CHECK(tavrin::ParseStatistic(tavrin::StatisticText(*statistic)) == statistic);
    }
}

void CheckPlayer(std::string_view text) {
    tavrin::LoadResult<tavrin::Player> loaded = DataManager::FromJson<tavrin::Player>(text);
    if (!loaded.ok()) {
        FUZZ_CHECK(loaded.absent() || !loaded.error.empty());
        return;
    }
    CheckRoundTrip(loaded.value);
    tavrin::RepairLoadedPlayer(loaded.value);
    for (const auto* list : {&loaded.value.inventory.items, &loaded.value.attributes.values}) {
        for (const tavrin::AttributeEntry& entry : *list) {
            FUZZ_CHECK(entry != nullptr);
            CheckLedgerText(entry->value);
        }
    }
    CheckRoundTrip(loaded.value);
}

template <class T>
void CheckRecord(std::string_view text) {
    const tavrin::LoadResult<T> loaded = DataManager::FromJson<T>(text);
    if (!loaded.ok()) {
        FUZZ_CHECK(loaded.absent() || !loaded.error.empty());
        return;
    }
    CheckRoundTrip(loaded.value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavrin::fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = tavrin::fuzz::AsText(data, size);
    CheckPlayer(text);
    CheckRecord<std::vector<tavrin::GameQuestData>>(text);
    CheckRecord<std::vector<tavrin::GameMissionData>>(text);
    CheckRecord<tavrin::AreaMissionData>(text);
    CheckRecord<std::vector<tavrin::PeristentGameTask>>(text);
    CheckRecord<tavrin::GameTasks>(text);
    CheckRecord<std::vector<tavrin::BossShipCooldowns>>(text);
    return 0;
}
