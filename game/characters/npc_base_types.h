// The character classification shared by enemies, allies, areas and the player's weapons.
#pragma once

#include <cstdint>

namespace tavrin {

// Walking character or sailing ship; ships have no rag doll and no locomotion animation.
enum class NPCType : std::int32_t { Humanoid = 0, Ship = 1 };
// The chase state (spelled so on purpose: scene data and scripts use these names).
enum class NPCState : std::int32_t { NonAgressive = 0, Chasing = 1, IsAttacking = 2 };
// Red are enemies; Blue are the player's allies, and the player counts as Blue's side.
enum class NpcTeam : std::int32_t { Red = 0, Blue = 1 };
enum class NPCAttackType : std::int32_t { Melee = 0, Ranged = 1 };
// Which character template the NPC manager instantiates.
enum class NPCEnemyType : std::int32_t {
    Humanoid = 0,
    Skeleton = 1,
    Wolf = 2,
    Ghost = 3,
    Tentacle = 4,
    Plant = 5
};

}  // namespace tavrin
