// What an enemy area spawns: one record per kind of enemy, edited in the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "game/carry/carryable_type.h"
#include "game/carry/chest_tier.h"

namespace tavrin {

// The character classification and the boss abilities are defined with the characters and the
// abilities; the records only need their (fixed, 32-bit) storage. Value 0 of each is the default.
enum class NPCType : std::int32_t;
enum class NPCAttackType : std::int32_t;
enum class NPCEnemyType : std::int32_t;
enum class Abilities : std::int32_t;

struct SpawnDataNPC {
    // Variant identifier prefix of humanoids; ships get "npcShip" or "npcShipBoss".
    std::string charId = "npcLevel";
    // Row of the enemy level table.
    int32_t npcLevel = 0;
    // How many enemies of this record the area spawns.
    int32_t npcCount = 0;
    bool isBoss = false;
    NPCAttackType attackType{};   // Melee
    NPCType npcType{};            // Humanoid
    NPCEnemyType npcEnemyType{};  // Humanoid: which template the NPC manager instantiates
    // What a boss drops, and the tier of a boss's chest drop.
    CarryableType OnDieCarryableTypeGiven = CarryableType::Cash;
    ChestTier chestTierThisUnitGivesOnDeath = ChestTier::Common;
    // Boss special attacks, how many zones one special attack creates, the clip played on the boss
    // (an animation clip name; empty: none) and the damage of each zone.
    std::vector<Abilities> abilities;
    int32_t abilityCount = 1;
    std::string abilityAnimationOnNPC;
    float abilityDamage = 50.0f;
    // What the summon special attack spawns.
    std::vector<SpawnDataNPC> spawnDataForSummonAbility;

    void Fields(engine::FieldVisitor& v) {
        v("charId", charId);
        v("npcLevel", npcLevel);
        v("npcCount", npcCount);
        v("isBoss", isBoss);
        v("attackType", attackType);
        v("npcType", npcType);
        v("npcEnemyType", npcEnemyType);
        v("OnDieCarryableTypeGiven", OnDieCarryableTypeGiven);
        v("chestTierThisUnitGivesOnDeath", chestTierThisUnitGivesOnDeath);
        v("abilities", abilities);
        v("abilityCount", abilityCount);
        v("abilityAnimationOnNPC", abilityAnimationOnNPC);
        v("abilityDamage", abilityDamage);
        v("spawnDataForSummonAbility", spawnDataForSummonAbility);
    }
};

}  // namespace tavrin
