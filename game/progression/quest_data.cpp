// Names and small rules of the quest records.
#include "game/progression/quest_data.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace tavrin {

namespace {

// QuestTypeName and QuestTypeFromName both search this table, so a new enumerator needs a row here
// and a larger array size. A size larger than the list would leave a pair of Any and an empty name
// at the end, and an empty name would then be found as Any.
constexpr std::array<std::pair<QuestType, std::string_view>, 11> kQuestTypeNames{{
    {QuestType::Any, "Any"},
    {QuestType::Hit, "Hit"},
    {QuestType::Damage, "Damage"},
    {QuestType::Kill, "Kill"},
    {QuestType::Travel, "Travel"},
    {QuestType::Upgrade, "Upgrade"},
    {QuestType::Spend, "Spend"},
    {QuestType::Boss, "Boss"},
    {QuestType::ShipKill, "ShipKill"},
    {QuestType::ShipTravel, "ShipTravel"},
    {QuestType::Collect, "Collect"},
}};

// The highest level that still sees one level ahead.
constexpr int32_t kLookAheadLastLevel = 15;

}  // namespace

std::string_view QuestTypeName(QuestType type) {
    for (const auto& [value, name] : kQuestTypeNames)
        if (value == type) return name;
    return {};
}

std::optional<QuestType> QuestTypeFromName(std::string_view name) {
    for (const auto& [value, text] : kQuestTypeNames)
        if (text == name) return value;
    return std::nullopt;
}

std::string_view QuestRewardKind(QuestRewardType type) {
    return type == QuestRewardType::Xp ? "Xp" : "Cash";
}

bool IsQuestEligible(int32_t reqLevel, int32_t playerLevel) {
    // A level 15 player is offered rows up to 16 and a level 16 player also up to 16, so that
    // level-up widens nothing.
    if (playerLevel <= kLookAheadLastLevel) return static_cast<int64_t>(reqLevel) <= int64_t{playerLevel} + 1;
    return reqLevel <= playerLevel;
}

int32_t GameQuestData::RewardAmount(int32_t multiplier) const {
    // Whole part, kept inside 32 bits whatever the table says.
    const double whole = std::trunc(static_cast<double>(rewardValue));
    // The fraction is dropped before multiplying: 12.9 with multiplier 3 gives 36, not 38.
    const double amount = whole * multiplier;
    // NaN or infinity pays 0 instead of being clamped. This and the two limits below must precede
    // the cast, because converting an out-of-range double to int32_t is undefined.
    if (!std::isfinite(amount)) return 0;
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    if (amount >= kMax) return std::numeric_limits<int32_t>::max();
    if (amount <= kMin) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(amount);
}

GameQuestData GameQuestData::ClaimedPlaceholder() {
    GameQuestData placeholder;
    placeholder.isClaimed = true;
    return placeholder;
}

// The catalogue row itself stays untouched; Id, Target and the reward fields carry over.
GameQuestData GameQuestData::FreshCopy() const {
    GameQuestData copy = *this;
    copy.Progress = 0;
    copy.isCompleted = false;
    copy.isClaimed = false;
    return copy;
}

}  // namespace tavrin
