// One row of the enemy level table (assets/tables/<csvFileName>.csv), loaded by the NPC manager.
#pragma once

#include <cstdint>

#include "engine/core/fields.h"

namespace tavrin {

// Rows are found by the value of level, not by position, so gaps and any order are allowed, and
// the first of two equal levels wins. A column that cannot be read stays 0 instead of rejecting
// the row.
struct NPCLevel {
    int32_t level = 0;
    float npcHealth = 0.0f;
    float npcDamageMelee = 0.0f;
    float npcDamageRanged = 0.0f;
    float npcDamageMeleeBoss = 0.0f;
    float npcDamageRangedBoss = 0.0f;
    float npcShipDamage = 0.0f;
    int32_t xpOnKilled = 0;
    int32_t cashOnKilled = 0;

    void Fields(engine::FieldVisitor& v) {
        v("level", level);
        v("npcHealth", npcHealth);
        v("npcDamageMelee", npcDamageMelee);
        v("npcDamageRanged", npcDamageRanged);
        v("npcDamageMeleeBoss", npcDamageMeleeBoss);
        v("npcDamageRangedBoss", npcDamageRangedBoss);
        v("npcShipDamage", npcShipDamage);
        v("xpOnKilled", xpOnKilled);
        v("cashOnKilled", cashOnKilled);
    }
};

}  // namespace tavrin
