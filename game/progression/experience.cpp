// Level-up rewards: keys, pending entries and amounts.
#include "game/progression/experience.h"

#include <limits>
#include <memory>

#include "engine/text/number.h"
#include "game/progression/ledger_text.h"
#include "game/progression/player_level.h"
#include "game/progression/player_profile.h"

namespace tavrin::experience {

// Keeps level-up rewards as profile attributes: the level is part of the key, and the value is "0"
// while the reward waits and "1" once it is collected. Recording and searching build the key the
// same way, so its format must not change while profiles hold old entries. Pricing a reward is
// separate and reads only the level table.
std::string LevelUpRewardKey(int32_t level) {
    return "level_up_reward_" + std::to_string(level) + "_collected";
}

std::optional<int32_t> LevelFromRewardKey(std::string_view key) {
    size_t i = 0;
    while (i < key.size() && (key[i] < '0' || key[i] > '9')) ++i;
    if (i == key.size()) return std::nullopt;
    int64_t value = 0;
    // For "level_up_reward_12_collected" the value goes 1, then 12, and the loop stops at the
    // underscore.
    for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
        value = value * 10 + (key[i] - '0');
        // Tested after every digit, so the 64-bit value is still far from overflowing when a long
        // run of digits is given up.
        if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

void RecordLevelUpReward(PlayerProfile& profile, int32_t level, bool isCollected) {
    const std::string key = LevelUpRewardKey(level);
    if (isCollected) {
        AttributeEntry entry = profile.GetAttributesAttributeDataByKey(key);
        entry->value = "1";
        profile.UpdatePlayerAttributes(entry, false);
        return;
    }
    auto entry = std::make_shared<AttributeData>();
    entry->key = key;
    entry->value = "0";
    profile.UpdatePlayerAttributes(entry, false);
}

bool IsPending(const AttributeEntry& entry) {
    if (!entry) return false;
    // Text that is not a number counts as not pending, so such an entry is never offered.
    const std::optional<int32_t> v = engine::text::ParseInt32(entry->value);
    return v && *v == 0;
}

AttributeEntry FindPendingLevelUpReward(const PlayerProfile& profile) {
    for (const AttributeEntry& entry : profile.player.attributes.values) {
        if (!entry) continue;
        for (int32_t level = 0; level <= kDisplayMaxLevel; ++level) {
            if (entry->key == LevelUpRewardKey(level) && IsPending(entry)) return entry;
        }
    }
    return nullptr;
}

std::optional<LevelUpReward> RewardForLevel(const PlayerProfile& profile, int32_t level, bool isRV) {
    // For the smallest 32-bit level, level - 1 would overflow.
    if (level <= std::numeric_limits<int32_t>::min()) return std::nullopt;
    const PlayerLevel* row = profile.FindLevel(level - 1);
    if (!row) return std::nullopt;
    LevelUpReward reward;
    reward.level = level;
    // Multiplied in 64 bits, then clamped: 1,000,000,000 coins tripled are 3,000,000,000, which is
    // paid as 2,147,483,647.
    const int64_t cash = static_cast<int64_t>(row->coinsRewardUponLevelUp) * (isRV ? kRvCashMultiplier : 1);
    reward.cash = ClampBalance(cash);
    reward.gems = isRV ? kGemsRewardRv : kGemsReward;
    return reward;
}

}  // namespace tavrin::experience
