// The quest records: the kinds of counter a quest can have, its reward kinds, and one quest as the
// catalogue lists it and as the active list saves it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/fields.h"
#include "game/core/area.h"

namespace tavrin {

// The integer is what the catalogue and the saved active list hold; values never change.
enum class QuestType : int32_t {
    Any = 0,  // not a quest kind: selects every open slot of a refill
    Hit = 1,
    Damage = 2,
    Kill = 3,
    Travel = 4,
    Upgrade = 5,
    Spend = 6,
    Boss = 7,
    ShipKill = 8,
    ShipTravel = 9,
    // Loot the hero collects, counted through the quest's AttributeId (see MissionManager's collect ids):
    // one kind for every resource, so a single collecting quest is active at a time.
    Collect = 10,
};

enum class QuestRewardType : int32_t {
    Cash = 0,
    Xp = 1,
};

// "Hit", "Damage", ... as the feeders name them; "" for values outside the enumeration.
std::string_view QuestTypeName(QuestType type);
// The type of that name (exact spelling), or none.
std::optional<QuestType> QuestTypeFromName(std::string_view name);
// "Cash" or "Xp" (the analytics' reward kind).
std::string_view QuestRewardKind(QuestRewardType type);

// A catalogue row with ReqLevel is offered to a player of `playerLevel`: one level ahead up to level 15,
// from level 16 on only rows of the player's level or below.
bool IsQuestEligible(int32_t reqLevel, int32_t playerLevel);

struct GameQuestData {
    static constexpr std::string_view kPlaceholderId = "null";

    std::string Id{kPlaceholderId};  // "null": an empty slot
    std::string Desc;
    bool isCompleted = false;
    bool isClaimed = false;  // the reward was taken; the quest waits for the refill to replace it
    float rewardValue = 0.0f;
    QuestRewardType rewardType = QuestRewardType::Cash;
    QuestType Type = QuestType::Any;
    Area TargetArea = Area::Area1;
    std::optional<std::string> NpcId;
    std::optional<std::string> AttributeId;
    int32_t ReqLevel = 0;
    int32_t Progress = 0;
    int32_t Target = 0;

    void Fields(engine::FieldVisitor& v) {
        v("Id", Id);
        v("Desc", Desc);
        v("isCompleted", isCompleted);
        v("isClaimed", isClaimed);
        v("rewardValue", rewardValue);
        v("rewardType", rewardType);
        v("Type", Type);
        v("TargetArea", TargetArea);
        v("NpcId", NpcId);
        v("AttributeId", AttributeId);
        v("ReqLevel", ReqLevel);
        v("Progress", Progress);
        v("Target", Target);
    }

    bool IsPlaceholder() const { return Id == kPlaceholderId; }
    // A quest whose reward can be taken now.
    bool IsClaimable() const { return !IsPlaceholder() && isCompleted && !isClaimed; }
    // The whole part of rewardValue, times `multiplier`.
    int32_t RewardAmount(int32_t multiplier = 1) const;

    // An empty slot that stands for a taken reward (Progress 0, isClaimed set).
    static GameQuestData ClaimedPlaceholder();
    // The active copy of a catalogue row: Progress 0, neither completed nor claimed.
    GameQuestData FreshCopy() const;
};

}  // namespace tavrin
