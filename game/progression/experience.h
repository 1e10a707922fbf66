// Level-up rewards: the pending-reward entries of the profile, which one is offered next, and what it pays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/progression/player_record.h"

namespace tavrin {

class PlayerProfile;

namespace experience {

// The highest level the experience display knows; a reward recorded for it is still offered.
inline constexpr int32_t kDisplayMaxLevel = 20;
// The plain reward gives the row's coins and 2 gems; the video triples the coins and gives 6 gems.
inline constexpr int32_t kGemsReward = 2;
inline constexpr int32_t kGemsRewardRv = 6;
inline constexpr int32_t kRvCashMultiplier = 3;

// "level_up_reward_" + level + "_collected".
std::string LevelUpRewardKey(int32_t level);
// The first run of decimal digits in the key (the level it names); none without digits or when the
// digits do not fit 32 bits.
std::optional<int32_t> LevelFromRewardKey(std::string_view key);

// Records the reward for reaching `level`: collected ("1", saved) or pending. A pending record is added
// only when the key has no entry yet, so a collected reward is never reopened.
void RecordLevelUpReward(PlayerProfile& profile, int32_t level, bool isCollected);
// The oldest pending reward: attribute entries in list order, each tried against the keys of the
// levels 0 .. kDisplayMaxLevel; the first whose key matches and whose value parses to 0. Null if none.
AttributeEntry FindPendingLevelUpReward(const PlayerProfile& profile);
// True while the entry still waits (its value parses to 0).
bool IsPending(const AttributeEntry& entry);

// What the reward for reaching `level` pays: the coins of the row of level - 1 (tripled with the video)
// and the gems. None when the table has no row of level - 1.
struct LevelUpReward {
    int32_t level = 0;
    int32_t cash = 0;
    int32_t gems = 0;
};
std::optional<LevelUpReward> RewardForLevel(const PlayerProfile& profile, int32_t level, bool isRV);

}  // namespace experience
}  // namespace tavrin
