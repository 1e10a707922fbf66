// The active quests: catalogue, eligibility, refill, progress, claim and storage.
#include "game/progression/mission_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/text/random.h"
#include "engine/ui/canvas_group.h"
#include "game/carry/carryable_type.h"
#include "game/carry/pickup_base.h"
#include "game/carry/player_carry_multiple.h"
#include "game/characters/npc_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/persistence/csv_reader.h"
#include "game/persistence/data_manager.h"
#include "game/persistence/unreadable_keys.h"
#include "game/player/player_controller_base.h"
#include "game/progression/player_profile.h"
#include "game/services/services_manager.h"
#include "game/ui/quest_window.h"

namespace tavrin {

namespace {

// Fills a set number of quest slots from a CSV catalogue, applies game events to them, pays claims
// and stores the list under the profile's mission key. Start-up either takes the stored list or
// starts a refill, which runs as a chain of delayed calls, one slot at a time, and saves at its
// end. A claimed quest keeps its slot until a refill replaces it, so progress lookups skip it.
// Gameplay reports progress through hooks set at registration. Area missions are a second list
// with one storage key per area.
constexpr std::string_view kAnalyticsId = "Mission";
constexpr std::string_view kDefaultMissionKey = "missionData";

// One catalogue row, or none (logged) when a column is missing or does not parse.
std::optional<GameQuestData> QuestFromRow(const CsvRow& row, size_t rowNumber, std::string_view table) {
    // Logs the column and returns an empty result, so each check below can reject the row in one
    // statement.
    const auto fail = [&](const char* column) {
        spdlog::error(
            "MissionManager: \"{}\" row {}: column \"{}\" is missing or does not parse; row skipped", table,
            rowNumber, column);
        return std::nullopt;
    };
    GameQuestData quest;
    auto id = row.Text("Id");
    if (!id || id->empty()) return fail("Id");
    auto desc = row.Text("Desc");
    if (!desc) return fail("Desc");
    auto reward = row.Float("rewardValue");
    if (!reward) return fail("rewardValue");
    auto rewardType = row.Int("rewardType");
    // Checked before the cast further down, which would otherwise produce a reward type that the
    // enum does not name.
    if (!rewardType || (*rewardType != 0 && *rewardType != 1)) return fail("rewardType");
    auto type = row.Int("Type");
    // Hit and Collect serve as the lowest and highest accepted numbers; a new quest type outside
    // them is rejected until these bounds are moved.
    if (!type || *type < static_cast<int32_t>(QuestType::Hit) ||
        *type > static_cast<int32_t>(QuestType::Collect))
        return fail("Type");
    auto reqLevel = row.Int("ReqLevel");
    if (!reqLevel) return fail("ReqLevel");
    auto target = row.Int("Target");
    // With a target of 0, the first progress call would complete the quest even if it added
    // nothing.
    if (!target || *target < 1) return fail("Target");
    // Optional column: tables without it, and rows with an empty cell, have no attribute.
    std::optional<std::string> attribute = row.Text("AttributeId");
    if (attribute && attribute->empty()) attribute.reset();
    // A collecting quest without its attribute could never progress.
    if (*type == static_cast<int32_t>(QuestType::Collect) && !attribute) return fail("AttributeId");
    quest.Id = std::move(*id);
    quest.Desc = std::move(*desc);
    quest.rewardValue = *reward;
    quest.rewardType = static_cast<QuestRewardType>(*rewardType);
    quest.Type = static_cast<QuestType>(*type);
    quest.ReqLevel = *reqLevel;
    quest.Target = *target;
    quest.AttributeId = std::move(attribute);
    return quest;
}

// A slot that waits for the refill: beyond the list, an empty placeholder, or a taken reward.
bool SlotIsOpen(const std::vector<GameQuestData>& active, size_t slot) {
    // The size test must come first, since the other two index the list.
    return slot >= active.size() || active[slot].IsPlaceholder() || active[slot].isClaimed;
}

}  // namespace

void MissionManager::VisitFields(engine::FieldVisitor& v) {
    v("maxActiveQuests", maxActiveQuests);
    v("questCsvFileName", questCsvFileName);
    v("csvQuests", csvQuests);
    v("all", all);
    v("eligible", eligible);
    v("activeQuests", activeQuests);
    v("qw", qw);
    v("questButton", questButton);
    v("missionCanvasGroup", missionCanvasGroup);
    v("gameMissions", gameMissions);
    v("missionProgressBar", missionProgressBar);
    v("missionProgressSlider", missionProgressSlider);
}

// One source shared by all managers, created on the first call. The reference lets a caller assign
// it; ShowAreaMissions tests whether it is set before using it.
AreaProgressSource& MissionManager::AreaProgress() {
    static AreaProgressSource source;
    return source;
}

// The catalogue is loaded here or by the first refill, whichever runs earlier.
void MissionManager::Awake() {
    if (!catalogueLoaded_) LoadCatalogue();
}

void MissionManager::OnDestroy() {
    // A refill waiting for the end of the frame is not a tween, so KillTarget does not reach it.
    // It compares this number with its own and gives up on a mismatch.
    ++refreshGeneration_;
    // The delayed calls hold a plain this pointer and must not outlive the component.
    engine().tweens().KillTarget(this);
}

size_t MissionManager::LoadCatalogue() {
    // Set before the read, so a catalogue that could not be read is not tried again by each
    // refill.
    catalogueLoaded_ = true;
    csvQuests.clear();
    auto rows = CSVReader::TryRead(questCsvFileName);
    if (!rows) {
        spdlog::error("MissionManager: no quest catalogue \"{}\"", questCsvFileName);
        return 0;
    }
    // Bad rows are left out one by one, and the rest of the table still loads. The logged row
    // number counts data rows from 1.
    for (size_t i = 0; i < rows->size(); ++i)
        if (auto quest = QuestFromRow((*rows)[i], i + 1, questCsvFileName))
            csvQuests.push_back(std::move(*quest));
    return csvQuests.size();
}

// Worked out on every call, so a save lands where the load looked only while the profile and its
// missionKey stay the same.
std::string MissionManager::MissionKey() const {
    if (const PlayerProfile* profile = PlayerProfile::Instance()) return profile->missionKey;
    return std::string(kDefaultMissionKey);
}

int32_t MissionManager::PlayerLevel() const {
    if (const PlayerProfile* profile = PlayerProfile::Instance()) return profile->player.playerLevel;
    return kDefaultPlayerLevel;
}

// ---- Start-up ----

void MissionManager::InitDelayed() {
    if (!questButton) questButton = engine().FindObjectOfType<QuestButton>(true);
    LoadActiveQuestData();
}

void MissionManager::Init() {
    InitDelayed();
}

namespace {

void LogStoredClamp(std::string_view key, std::string_view what, std::string_view id, std::string_view field,
                    std::string_view stored, std::string_view used) {
    spdlog::warn("Stored record \"{}\": {} \"{}\" has {} {}, which is not kept; {} is used instead", key, what, id,
                 field, stored, used);
}

// Makes active quests read from storage safe to use: negative counts and rewards, and non-finite
// rewards, become 0 (logged). Returns why the list cannot be used (a kind the game does not know), else
// empty.
std::string CheckLoadedQuests(std::vector<GameQuestData>& quests, std::string_view key) {
    for (GameQuestData& quest : quests) {
        // Placeholders stand for empty slots and hold no quest to check.
        if (quest.IsPlaceholder()) continue;
        // An unknown kind rejects the whole list, not just the quest. Quests clamped earlier in
        // the loop do not matter then, because the caller discards the list.
        if (QuestTypeName(quest.Type).empty())
            return fmt::format("quest \"{}\" has the unknown type {}", quest.Id, static_cast<int32_t>(quest.Type));
        if (quest.rewardType != QuestRewardType::Cash && quest.rewardType != QuestRewardType::Xp)
            return fmt::format("quest \"{}\" has the unknown reward type {}", quest.Id,
                               static_cast<int32_t>(quest.rewardType));
        if (quest.Progress < 0) {
            LogStoredClamp(key, "quest", quest.Id, "Progress", std::to_string(quest.Progress), "0");
            quest.Progress = 0;
        }
        if (quest.Target < 0) {
            LogStoredClamp(key, "quest", quest.Id, "Target", std::to_string(quest.Target), "0");
            quest.Target = 0;
        }
        // NaN compares false with everything, so the test for a negative value alone would let it
        // through.
        if (!std::isfinite(quest.rewardValue) || quest.rewardValue < 0) {
            LogStoredClamp(key, "quest", quest.Id, "rewardValue", fmt::format("{}", quest.rewardValue), "0");
            quest.rewardValue = 0;
        }
    }
    return {};
}

// Area missions read from storage: a negative goal becomes 0 and the progress is kept within 0..goal.
void CheckLoadedMissions(std::vector<GameMissionData>& missions, std::string_view key) {
    for (GameMissionData& mission : missions) {
        if (mission.maxProgress < 0) {
            LogStoredClamp(key, "mission", mission.missionId, "maxProgress", std::to_string(mission.maxProgress), "0");
            mission.maxProgress = 0;
        }
        // std::clamp needs its lower bound not to exceed the upper one, so a negative maxProgress
        // has to be raised to 0 first. Progress 12 with a goal of 10 becomes 10.
        const int32_t progress = std::clamp(mission.currentProgress, 0, mission.maxProgress);
        if (progress != mission.currentProgress) {
            LogStoredClamp(key, "mission", mission.missionId, "currentProgress", std::to_string(mission.currentProgress),
                           std::to_string(progress));
            mission.currentProgress = progress;
        }
    }
}

}  // namespace

// A usable stored list is taken over as it is. With nothing stored, or with a list that cannot be
// used, a refill draws new quests instead.
void MissionManager::LoadActiveQuestData() {
    auto stored = DataManager::LoadData<std::vector<GameQuestData>>(MissionKey());
    if (stored.ok()) {
        if (std::string problem = CheckLoadedQuests(stored.value, MissionKey()); !problem.empty()) {
            // Read but not usable: kept as it is, as unreadable text is (new quests are drawn unsaved).
            UnreadableKeys::Hold(MissionKey(), problem);
            // Recast as an unreadable result, so that the code below treats it like broken text.
            // The message is moved out here, which is why Hold has to get it first.
            stored = {LoadStatus::Unreadable, {}, std::move(problem)};
        }
    }
    if (stored.ok()) {
        activeQuests = std::move(stored.value);
        spdlog::info("{}", kActiveQuestsFoundLog);
        // Quests beyond the slots could never be shown or claimed, yet would take progress.
        const size_t slots = static_cast<size_t>(std::max(maxActiveQuests, 0));
        if (activeQuests.size() > slots) {
            spdlog::warn("MissionManager: {} stored quests for {} slots; the rest are dropped",
                         activeQuests.size(), slots);
            // With 5 stored quests and 3 slots, the first 3 stay in their order.
            activeQuests.resize(slots);
        }
        // No refill starts on this path: open slots in a stored list stay open until a refresh is
        // requested.
        engine().tweens().DelayedCall(kQuickRefreshDelay, [this] { QuickRefresh(); }).SetTarget(this);
        return;
    }
    if (stored.unreadable())
        spdlog::error(
            "MissionManager: the stored active quests could not be read ({}); drawing new ones that are not saved",
            stored.error);
    spdlog::info("{}", kNoActiveQuestsLog);
    RefreshQuests(QuestType::Any);
}

// One claimable quest is enough for the alert. The early return leaves eligible as it was, which a
// refill does not depend on, since RunRefresh computes it anew.
void MissionManager::QuickRefresh() {
    for (const GameQuestData& quest : activeQuests) {
        if (quest.IsClaimable()) {
            RaiseButtonAlert();
            return;
        }
    }
    eligible = EligibleRows(PlayerLevel());
}

// With an unclaimed Hit quest and a claimed Collect quest active, the Hit rows are left out, while
// the Collect rows stay if the player's level allows them.
std::vector<GameQuestData> MissionManager::EligibleRows(int32_t playerLevel) const {
    std::vector<GameQuestData> rows;
    for (const GameQuestData& row : csvQuests) {
        if (!IsQuestEligible(row.ReqLevel, playerLevel)) continue;
        // Claimed quests are about to be replaced: only the kinds that stay rule rows out here.
        const bool typeActive = std::any_of(
            activeQuests.begin(), activeQuests.end(),
            [&](const GameQuestData& q) { return !q.IsPlaceholder() && !q.isClaimed && q.Type == row.Type; });
        if (!typeActive) rows.push_back(row);
    }
    return rows;
}

// ---- Views ----

void MissionManager::ShowQuestWindow() {
    if (QuestWindow* window = qw.Get()) {
        window->Init(activeQuests);
        return;
    }
    spdlog::warn("MissionManager: no quest window to show");
}

void MissionManager::RaiseButtonAlert() {
    if (QuestButton* button = questButton.Get()) button->OnCompletedTask();
}

// ---- Progress ----

void MissionManager::UpdateQuest(GameQuestData* quest, int32_t progValue) {
    // The lookups return null when no open quest matches, and the progress is then dropped.
    if (!quest) return;
    // Added in 64 bits and cut to the 32-bit range before the target is looked at, so a huge step
    // cannot wrap to a negative number.
    const int64_t sum = int64_t{quest->Progress} + progValue;
    quest->Progress = static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    // Progress 8 plus 5 with a target of 10 gives 13, which is cut to 10 and completes the quest.
    // More progress on a full quest comes through here again and repeats the alert.
    if (quest->Progress >= quest->Target) {
        quest->Progress = quest->Target;
        quest->isCompleted = true;
        RaiseButtonAlert();
    }
    // Steps may be negative: 2 - 5 gives -3, which is kept as 0.
    if (quest->Progress < 0) quest->Progress = 0;
    if (QuestWindow* window = qw.Get(); window && window->isOpen()) window->UpdateData(activeQuests);
}

// Counts for the first open quest of that type. The list is saved even when no quest matched.
void MissionManager::AddToQuestProgress(QuestType qt, int32_t progValue) {
    UpdateQuest(GetGameQuestByType(qt), progValue);
    SaveActiveQuestData();
}

void MissionManager::AddToQuestProgress(const std::string& questId, int32_t progValue) {
    UpdateQuest(GetGameQuestById(questId), progValue);
    SaveActiveQuestData();
}

// Boss progress counts only for a Boss quest whose TargetArea is the currently active area. Any
// applies to whichever open quest names the target, and other types change nothing and only save.
void MissionManager::AddToQuestProgress(const std::string& targetId, int32_t progValue, QuestType qType) {
    GameQuestData* quest = GetGameQuestByNpcTarget(targetId);
    if (qType == QuestType::Boss) {
        const TavrinGameManager* manager = TavrinGameManager::Instance();
        if (quest && quest->Type == QuestType::Boss && manager && quest->TargetArea == manager->activeArea)
            UpdateQuest(quest, progValue);
    } else if (qType == QuestType::Any) {
        UpdateQuest(quest, progValue);
    }
    SaveActiveQuestData();
}

// The bool is not read; it only separates this overload from the one that takes a quest id.
void MissionManager::AddToQuestProgress(const std::string& attributeType, int32_t progValue,
                                        bool /*isAttribute*/) {
    UpdateQuest(GetGameQuestByAttribute(attributeType), progValue);
    SaveActiveQuestData();
}

namespace {
// Searches in slot order and skips claimed quests, but not completed ones. The pointer leads into
// the list itself, so it must be used before anything adds, removes or reloads quests.
template <class Pred>
GameQuestData* FirstOpen(std::vector<GameQuestData>& quests, Pred pred) {
    for (GameQuestData& quest : quests)
        if (!quest.IsPlaceholder() && !quest.isClaimed && pred(quest)) return &quest;
    return nullptr;
}
}  // namespace

GameQuestData* MissionManager::GetGameQuestById(std::string_view id) {
    return FirstOpen(activeQuests, [&](const GameQuestData& q) { return q.Id == id; });
}
GameQuestData* MissionManager::GetGameQuestByNpcTarget(std::string_view targetId) {
    return FirstOpen(activeQuests, [&](const GameQuestData& q) { return q.NpcId && *q.NpcId == targetId; });
}
GameQuestData* MissionManager::GetGameQuestByAttribute(std::string_view attributeId) {
    return FirstOpen(activeQuests,
                     [&](const GameQuestData& q) { return q.AttributeId && *q.AttributeId == attributeId; });
}
GameQuestData* MissionManager::GetGameQuestByType(QuestType type) {
    return FirstOpen(activeQuests, [&](const GameQuestData& q) { return q.Type == type; });
}

// ---- Refill ----

void MissionManager::RefreshMissions() {
    RefreshQuests(QuestType::Any);
}

void MissionManager::RefreshMissions(QuestType type, int32_t, int32_t, const std::function<void()>&) {
    RefreshQuests(type);
}

void MissionManager::RefreshQuests(QuestType type) {
    // Only Any refills slots. A named type just saves the list at the end of the frame, through a
    // Ref because the manager may be gone by then.
    if (type != QuestType::Any) {
        engine::Ref<MissionManager> self(this);
        engine().AtEndOfFrame([self] {
            if (MissionManager* m = self.Get()) m->SaveActiveQuestData();
        });
        return;
    }
    // Requests made during a refill fold into one flag: three of them lead to a single further
    // refill.
    if (isRefreshing()) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    // Covers the time until RunRefresh creates the first step. Without it isRefreshing would be
    // false in that gap, and a second request would start a second refill.
    waitingEndOfFrame_ = true;
    // The callback keeps this number and does nothing if the counter has moved on, as it does in
    // OnDestroy.
    const uint32_t generation = ++refreshGeneration_;
    engine::Ref<MissionManager> self(this);
    engine().AtEndOfFrame([self, generation] {
        MissionManager* m = self.Get();
        if (!m || generation != m->refreshGeneration_) return;
        m->RunRefresh();
    });
}

bool MissionManager::isRefreshing() const {
    // A step killed from outside (a scene start kills every tween) ends the refill, so a later one can run.
    return refreshing_ && (waitingEndOfFrame_ || step_.IsActive());
}

void MissionManager::RunRefresh() {
    // From here on only an active step_ marks the refill as running, so this method has to end by
    // setting one.
    waitingEndOfFrame_ = false;
    if (!catalogueLoaded_) LoadCatalogue();
    all = csvQuests;
    // Taken once per refill and then used up by FillSlot; a level gained in between counts from
    // the next refill.
    eligible = EligibleRows(PlayerLevel());
    // Active copies are made at pick time, so the catalogue's rows keep their own state.
    spdlog::info("{}{}", kEligibleCountLog, eligible.size());
    step_ = engine().tweens().DelayedCall(kRefillStepDelay, [this] { FillSlot(0); }).SetTarget(this);
}

// Handles one slot, then schedules itself for the next, so each filled slot is followed by a
// pause. It works on the eligible list that RunRefresh prepared, and ends the refill once no slot
// is left.
void MissionManager::FillSlot(size_t slot) {
    // A negative maxActiveQuests counts as 0; cast directly, it would become an enormous number of
    // slots.
    const size_t slots = static_cast<size_t>(std::max(maxActiveQuests, 0));
    // Skip filled slots without waiting.
    while (slot < slots && !SlotIsOpen(activeQuests, slot)) ++slot;
    if (slot >= slots) {
        FinishRefresh();
        return;
    }
    eligible.erase(
        std::remove_if(eligible.begin(), eligible.end(), [](const GameQuestData& q) { return q.Id.empty(); }),
        eligible.end());
    // There may be no window, or fewer panels than slots. The slot is filled all the same and only
    // its view is skipped.
    QuestItemView* view = nullptr;
    if (QuestWindow* window = qw.Get(); window && slot < window->questPanels.size())
        view = window->questPanels[slot].Get();
    if (eligible.empty()) {
        spdlog::warn("{}{}", kNoEligibleLog, slot);
        if (view) view->InitPlaceholder(slot);
        // The slot keeps what it had, so a claimed quest stays there. Going on through a delayed
        // call keeps step_ active, and with it isRefreshing true.
        step_ = engine().tweens().DelayedCall(0.0f, [this, slot] { FillSlot(slot + 1); }).SetTarget(this);
        return;
    }
    // A refilled slot gets a kind other than the claimed ones whenever the catalogue has one.
    std::vector<size_t> preferred;
    // Collects positions in eligible, not rows. With rows of the types Hit, Hit, Collect and a
    // claimed Hit quest, preferred holds only 2.
    for (size_t i = 0; i < eligible.size(); ++i) {
        const QuestType type = eligible[i].Type;
        const bool claimedKind = std::any_of(
            activeQuests.begin(), activeQuests.end(),
            [type](const GameQuestData& q) { return !q.IsPlaceholder() && q.isClaimed && q.Type == type; });
        if (!claimedKind) preferred.push_back(i);
    }
    size_t index = 0;
    if (preferred.empty()) {
        // Only claimed kinds are left, so a repeated kind is accepted rather than leaving the slot
        // open.
        index = static_cast<size_t>(engine::Random::Global().Range(0, static_cast<int>(eligible.size())));
    } else {
        // The draw picks a place in preferred, whose value is the position in eligible: with 2 and
        // 5 in it, a draw of 1 gives 5. eligible must not change between the loop above and its
        // use below.
        index = preferred[static_cast<size_t>(
            engine::Random::Global().Range(0, static_cast<int>(preferred.size())))];
    }
    // A copy, because the erase further down removes the row it comes from.
    GameQuestData quest = eligible[index].FreshCopy();
    spdlog::info("MissionManager: slot {} takes \"{}\"", slot, quest.Desc);
    while (activeQuests.size() < slot) activeQuests.push_back(GameQuestData{});
    // After the padding the list has at least slot entries, so the quest either replaces the open
    // one or is appended exactly at that position.
    if (slot < activeQuests.size())
        activeQuests[slot] = quest;
    else
        activeQuests.push_back(quest);
    if (view) view->Init(quest, slot);
    const QuestType picked = quest.Type;
    // Drops every row of the chosen kind, so later slots of this refill cannot draw the same kind
    // or the same row again.
    eligible.erase(std::remove_if(eligible.begin(), eligible.end(),
                                  [picked](const GameQuestData& q) { return q.Type == picked; }),
                   eligible.end());
    step_ = engine()
                .tweens()
                .DelayedCall(3 * kRefillStepDelay, [this, slot] { FillSlot(slot + 1); })
                .SetTarget(this);
}

void MissionManager::FinishRefresh() {
    // Cleared before anything else: this runs inside the last step, which may still count as
    // active, and the restart below would then only set refreshAgain_ again.
    refreshing_ = false;
    SaveActiveQuestData();
    if (QuestWindow* window = qw.Get(); window && window->isOpen()) window->UpdateData(activeQuests);
    if (refreshAgain_) {
        // Reset before the restart; left set, every refill would end by starting another.
        refreshAgain_ = false;
        RefreshQuests(QuestType::Any);
    }
}

// ---- Claim ----

std::optional<int32_t> MissionManager::ClaimQuest(size_t slot, int32_t multiplier,
                                                  std::string_view expectedId) {
    // expectedId catches a slot that has been given another quest since the caller looked; an
    // empty one turns that check off. The size test goes first because the others index the list.
    if (slot >= activeQuests.size() || !activeQuests[slot].IsClaimable() ||
        (!expectedId.empty() && activeQuests[slot].Id != expectedId)) {
        spdlog::warn("MissionManager: slot {} has nothing to claim", slot);
        return std::nullopt;
    }
    // Recorded and stored before anything is paid: a restart, a scene change or a second tap during the
    // refill finds the quest claimed.
    GameQuestData& quest = activeQuests[slot];
    quest.isClaimed = true;
    SaveActiveQuestData();

    PlayerProfile* profile = PlayerProfile::Instance();
    if (profile) profile->RaiseStatistic(profile_keys::kStatQuestCompleted, 1.0);
    // The reward and its type are read through a reference into activeQuests, so no call placed
    // before these lines may resize or replace that list.
    const int32_t reward = quest.RewardAmount(multiplier);
    const QuestRewardType rewardType = quest.rewardType;
    if (rewardType == QuestRewardType::Cash) {
        PlayerCarryMultiple* carrier = nullptr;
        if (TavrinGameManager* manager = TavrinGameManager::Instance())
            if (PlayerControllerBase* pc = manager->pcBase.Get()) carrier = pc->playerCarryMultiple.Get();
        // With a carrier, the cash is handed over as an item, and this method books neither the
        // balance nor the total earned. Only the branch without a carrier writes both to the
        // profile.
        if (carrier) {
            carrier->AddItem(CarryableType::Cash, reward);
        } else if (profile) {
            // No hero to carry it (a menu scene): the reward still reaches the ledger.
            profile->AddToInventoryValue(profile_keys::kCash, reward);
            profile->RaiseStatistic(profile_keys::kStatTotalEarned, static_cast<double>(reward));
        }
    } else if (profile) {
        profile->AddExp(reward);
    }

    if (ServicesManager* services = ServicesManager::Instance()) {
        const std::string kind(QuestRewardKind(rewardType));
        // Exactly 2 selects the Rv events; any other multiplier, 3 included, is logged as a plain
        // completion.
        if (multiplier == 2) {
            // Used as the area name when there is no game manager to ask.
            std::string area = "Area1";
            if (const TavrinGameManager* manager = TavrinGameManager::Instance())
                area = std::string(AreaName(manager->activeArea));
            services->LogRvInitiatedDesignEvent(std::string(kAnalyticsId), area, PlayerLevel());
            services->LogMissionRvClaim(kind, reward, std::string(kAnalyticsId));
        } else {
            services->LogQuestCompleteEvent(reward, std::string(kAnalyticsId), kind);
        }
    }
    return reward;
}

// Writes the whole list, placeholders and claimed quests included, so each quest comes back in the
// same slot after a restart.
bool MissionManager::SaveActiveQuestData() {
    return DataManager::SaveData(activeQuests, MissionKey());
}

// ---- Area missions ----

std::string MissionManager::AreaMissionKey(const std::string& areaId) const {
    // The key "missionData" and the area "Area1" give "missionData_Area1", so the areas overwrite
    // neither each other nor the active quests.
    return MissionKey() + "_" + areaId;
}

void MissionManager::Init(const std::string& areaId) {
    // A copy, since an empty id is replaced by the active area and the delayed call below needs
    // the name after this method has returned.
    std::string area = areaId;
    if (area.empty())
        if (const TavrinGameManager* manager = TavrinGameManager::Instance())
            area = std::string(AreaName(manager->activeArea));
    auto stored = DataManager::LoadData<std::vector<GameMissionData>>(AreaMissionKey(area));
    if (stored.ok()) {
        CheckLoadedMissions(stored.value, AreaMissionKey(area));
        gameMissions = std::move(stored.value);
        ShowAreaMissions(area);
        return;
    }
    if (stored.unreadable()) {
        // Kept as it is: a broken list is not replaced by the scene's one.
        spdlog::error("MissionManager: the area missions of \"{}\" could not be read ({})", area,
                      stored.error);
        ShowAreaMissions(area);
        return;
    }
    // Nothing is stored for this area yet, so the list set up in the scene becomes its starting
    // state. It is read back after a delay and passes the same checks as any stored list.
    DataManager::SaveData(gameMissions, AreaMissionKey(area));
    engine()
        .tweens()
        .DelayedCall(kAreaReloadDelay,
                     [this, area] {
                         auto reloaded =
                             DataManager::LoadData<std::vector<GameMissionData>>(AreaMissionKey(area));
                         // If reading back fails, the scene's list is still in memory and is shown
                         // instead.
                         if (reloaded.ok()) {
                             CheckLoadedMissions(reloaded.value, AreaMissionKey(area));
                             gameMissions = std::move(reloaded.value);
                         }
                         ShowAreaMissions(area);
                     })
        .SetTarget(this);
}

void MissionManager::ShowAreaMissions(const std::string& areaId) {
    std::optional<AreaProgressValue> progress;
    // Read now and not in the delayed call, so the slider shows the progress at the time of the
    // request. Without a source the slider is left alone, while the bar is still set up.
    if (AreaProgress()) progress = AreaProgress()(areaId);
    engine()
        .tweens()
        .DelayedCall(kAreaBarDelay,
                     [this, areaId, progress] {
                         for (const GameMissionData& mission : gameMissions)
                             spdlog::info("MissionManager: area mission {}", mission.missionId);
                         // The bar gets the list twice: Init after one delay and Refresh after a
                         // second one. It is fetched again for the second call, as it may have
                         // gone in the meantime.
                         if (MissionProgressBar* bar = missionProgressBar.Get()) {
                             bar->Init(gameMissions);
                             engine()
                                 .tweens()
                                 .DelayedCall(kAreaBarDelay,
                                              [this] {
                                                  if (MissionProgressBar* b = missionProgressBar.Get())
                                                      b->Refresh(gameMissions);
                                              })
                                 .SetTarget(this);
                         }
                         if (MissionProgressSlider* slider = missionProgressSlider.Get(); slider && progress)
                             slider->Init(areaId, progress->currentProgress, progress->maxProgress, true);
                     })
        .SetTarget(this);
}

void MissionManager::AddToMissionProgress(const std::string& areaId, const std::string& missionId,
                                          int32_t v) {
    for (GameMissionData& mission : gameMissions) {
        if (mission.missionId != missionId) continue;
        // Summed in 64 bits and held within the goal: 7 of 10 plus 5 gives 10, and 7 minus 9 gives
        // 0. The goal is raised to at least 0 because a list from the scene may not have been
        // through CheckLoadedMissions, and the clamp needs ordered bounds.
        const int64_t sum = int64_t{mission.currentProgress} + v;
        mission.currentProgress =
            static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::max(mission.maxProgress, 0)));
        break;
    }
    if (MissionProgressBar* bar = missionProgressBar.Get()) bar->Refresh(gameMissions);
    // areaId only selects the storage key, while the list is whichever one is loaded. Callers must
    // therefore pass the area last given to Init, or one area's missions end up under another's
    // key.
    DataManager::SaveData(gameMissions, AreaMissionKey(areaId));
}

// ---- Registration ----

void RegisterMissionComponents() {
    // The component types have to be registered here before they can be created by the registry;
    // the hooks below then connect the other systems to the manager.
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<MissionManager>();
    registry.Register<QuestWindow>();
    registry.Register<QuestItemView>();
    registry.Register<QuestButton>();
    registry.Register<MissionProgressBar>();
    registry.Register<MissionProgressSlider>();

    // Each hook looks the manager up when it fires, so the hooks can be set before one exists, and
    // events without a manager are ignored.
    TavrinGameManager::Hooks().missionManagerInitDelayed = [] {
        if (MissionManager* missions = MissionManager::Instance()) missions->InitDelayed();
    };
    NPCBase::Hooks().addQuestProgress = [](const std::string& questType, int32_t progress) {
        MissionManager* missions = MissionManager::Instance();
        if (!missions) return;
        // A name that matches no quest type is dropped without progress or a save.
        if (auto type = QuestTypeFromName(questType)) missions->AddToQuestProgress(*type, progress);
    };
    PlayerControllerBase::Hooks().addTravelQuestProgress = [](PlayerControllerType type, int32_t amount) {
        if (MissionManager* missions = MissionManager::Instance())
            missions->AddToQuestProgress(
                type == PlayerControllerType::Boat ? QuestType::ShipTravel : QuestType::Travel, amount);
    };
    PickupBase::Hooks().collected = [](CarryableType type, int32_t amount) {
        // Item types without an attribute count for no quest. The true passed below selects the
        // attribute overload; without it the text would be taken for a quest id.
        const std::string_view attribute = CollectAttributeId(type);
        if (attribute.empty()) return;
        if (MissionManager* missions = MissionManager::Instance())
            missions->AddToQuestProgress(std::string(attribute), amount, true);
    };
}

}  // namespace tavrin
