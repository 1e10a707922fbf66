// MissionManager: the scene's quest catalogue and the player's three active quests — their progress from
// play, their refill from the catalogue, their claim, and their storage.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/tween.h"
#include "game/carry/carryable_type.h"
#include "game/progression/mission_progress.h"
#include "game/progression/quest_data.h"

namespace engine::ui {
class CanvasGroup;
}

namespace tavrin {

class QuestWindow;
class QuestButton;

// The area's overall progress (current, maximum) for the area missions' slider: filled by the store of
// area progress when it exists; empty or none: the slider is left alone.
struct AreaProgressValue {
    float currentProgress = 0.0f;
    float maxProgress = 100.0f;
};
using AreaProgressSource = std::function<std::optional<AreaProgressValue>(const std::string& areaId)>;

// Attribute ids of the collecting quests (QuestType::Collect; the catalogue's "AttributeId" column). Each
// pickup the hero collects adds what it credited to the first active quest holding the id of its
// resource, through the attribute-based AddToQuestProgress:
//   "collect_cash"   — cash (coins, note bundles, money-station coins), by the amount credited;
//   "collect_skulls" — skulls, one per skull pickup;
//   "collect_gems"   — gems, by the amount credited.
// Chests credit nothing and count for no quest.
inline constexpr std::string_view kCollectCashAttribute = "collect_cash";
inline constexpr std::string_view kCollectSkullsAttribute = "collect_skulls";
inline constexpr std::string_view kCollectGemsAttribute = "collect_gems";

// The collect id of a resource; empty for Chest.
constexpr std::string_view CollectAttributeId(CarryableType type) {
    switch (type) {
        case CarryableType::Cash:
            return kCollectCashAttribute;
        case CarryableType::Skulls:
            return kCollectSkullsAttribute;
        case CarryableType::Gems:
            return kCollectGemsAttribute;
        case CarryableType::Chest:
            break;
    }
    return {};
}

class MissionManager : public engine::Component, public engine::SceneSingleton<MissionManager> {
    ENGINE_COMPONENT(MissionManager)

  public:
    static constexpr std::string_view kActiveQuestsFoundLog = "Active quests found. Loading...";
    static constexpr std::string_view kNoActiveQuestsLog = "No active quests found. Creating some...";
    static constexpr std::string_view kEligibleCountLog = "eligible.Count = ";
    static constexpr std::string_view kNoEligibleLog = "MissionManager: no eligible quest left for slot ";
    static constexpr float kQuickRefreshDelay = 0.1f;  // real time, after loading stored quests
    static constexpr float kRefillStepDelay = 0.05f;   // real time, between the refill's steps
    // The lowest level the eligibility rule sees when the profile has none.
    static constexpr int32_t kDefaultPlayerLevel = 1;

    // ---- Fields, in declaration order ----
    int32_t maxActiveQuests = 3;
    // Text resource of the catalogue (assets/tables/NAME.csv).
    std::string questCsvFileName = "questCsv";
    // The catalogue, in file order.
    std::vector<GameQuestData> csvQuests;
    // Working lists of the refill.
    std::vector<GameQuestData> all;
    std::vector<GameQuestData> eligible;
    // Index i is shown by slot i of the quest window.
    std::vector<GameQuestData> activeQuests;
    engine::Ref<QuestWindow> qw;
    // Looked up in the scene when not set.
    engine::Ref<QuestButton> questButton;
    // Faded in with the gameplay view and out with every other (the canvas manager's view switch).
    engine::Ref<engine::ui::CanvasGroup> missionCanvasGroup;
    // Area missions: the current area's list, its bar and the area's progress slider.
    std::vector<GameMissionData> gameMissions;
    engine::Ref<MissionProgressBar> missionProgressBar;
    engine::Ref<MissionProgressSlider> missionProgressSlider;

    static constexpr float kAreaReloadDelay = 0.025f;  // real time
    static constexpr float kAreaBarDelay = 0.05f;      // real time, then again before the bar's refresh
    static AreaProgressSource& AreaProgress();

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: reads the catalogue.
    void Awake() override;
    void OnDestroy() override;

    // ---- Start-up ----
    // Called by the game manager when the scene initialises: finds the quest button, then loads.
    void InitDelayed();
    void Init();
    // Stored list: taken as it is, with the button's alert re-evaluated 0.1 s later. None: a first
    // refill of every slot.
    void LoadActiveQuestData();
    // Raises the button's alert when an unclaimed active quest is completed; otherwise rebuilds eligible.
    void QuickRefresh();
    // Replaces csvQuests with the rows of questCsvFileName. A row that lacks a column or has a cell that
    // does not parse is logged and skipped. The "AttributeId" column is optional (absent or empty: none),
    // but a Collect row needs one. Returns how many rows were read.
    size_t LoadCatalogue();

    // ---- Views ----
    // Opens the quest window on the active quests.
    void ShowQuestWindow();

    // ---- Progress (each saves the active list afterwards, also when nothing matched) ----
    void AddToQuestProgress(QuestType qt, int32_t progValue);
    void AddToQuestProgress(const std::string& questId, int32_t progValue);
    // Boss: the first quest aimed at targetId counts only if it is a Boss quest of the current area.
    // Any: that quest counts whatever it is. Other types change nothing.
    void AddToQuestProgress(const std::string& targetId, int32_t progValue, QuestType qType);
    void AddToQuestProgress(const std::string& attributeType, int32_t progValue, bool isAttribute);

    // First unclaimed active quest that matches, or null.
    GameQuestData* GetGameQuestById(std::string_view id);
    GameQuestData* GetGameQuestByNpcTarget(std::string_view targetId);
    GameQuestData* GetGameQuestByAttribute(std::string_view attributeId);
    GameQuestData* GetGameQuestByType(QuestType type);

    // ---- Refill ----
    void RefreshMissions();
    // The last three arguments are not used.
    void RefreshMissions(QuestType type, int32_t playerLevel, int32_t areaInt,
                         const std::function<void()>& qwCallback);
    // Any: at the end of the frame, fills every open slot (no quest, a placeholder, or a claimed quest) with
    // a fresh copy of a random eligible row of a kind no other active quest has, preferring kinds other
    // than the claimed ones; one slot every 0.15 s (real time), then saves. Slot i of the window shows
    // active quest i. Another type: only saves. A refill asked for while one runs starts again at its end.
    void RefreshQuests(QuestType type);
    bool isRefreshing() const;

    // ---- Claim ----
    // Takes the reward of the active quest of `slot` (multiplier 1, or 2 after a video): records and saves
    // the claim first, then pays. Returns the amount paid; none, paying nothing, when the slot's quest is
    // not claimable (a placeholder, not completed, already claimed, or not the quest `expectedId` names).
    std::optional<int32_t> ClaimQuest(size_t slot, int32_t multiplier, std::string_view expectedId = {});

    bool SaveActiveQuestData();

    // ---- Area missions ----
    // Loads the area's mission list (empty id: the current area's name), storing the current list under
    // its key when none is stored; then shows it on the bar and the area's progress on the slider.
    void Init(const std::string& areaId);
    // The mission's progress += v, kept within [0, maxProgress]; refreshes the bar and saves the list.
    void AddToMissionProgress(const std::string& areaId, const std::string& missionId, int32_t v);
    // "missionData_" + area id.
    std::string AreaMissionKey(const std::string& areaId) const;

    // The player's level for the eligibility rule.
    int32_t PlayerLevel() const;
    // The catalogue rows eligible at `playerLevel` whose type no unclaimed active quest has.
    std::vector<GameQuestData> EligibleRows(int32_t playerLevel) const;

  private:
    void UpdateQuest(GameQuestData* quest, int32_t progValue);
    void RaiseButtonAlert();
    void RunRefresh();
    void FillSlot(size_t slot);
    void FinishRefresh();
    std::string MissionKey() const;
    void ShowAreaMissions(const std::string& areaId);

    bool catalogueLoaded_ = false;
    bool refreshing_ = false;
    bool waitingEndOfFrame_ = false;
    bool refreshAgain_ = false;
    engine::Tween step_;
    // Bumped whenever a refill is cut short, so its pending steps know they are stale.
    uint32_t refreshGeneration_ = 0;
};

// Registers the mission manager and the quest window's components, and plugs the manager into the
// game manager's scene start and the feeders of quest progress (enemy hits and kills, travel, collected
// loot).
void RegisterMissionComponents();

}  // namespace tavrin
