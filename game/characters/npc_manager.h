// The scene's registry of characters: the enemy level table, enemy creation from spawn records,
// removal of dead characters after a delay, and the count of removals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/characters/npc_level.h"
#include "game/characters/spawn_data_npc.h"

namespace engine {
class GameObject;
}

namespace tavrin {

class NpcArea;

// An ally template by id (the ally Part fills and uses it).
struct AllyNpcIdPair {
    std::string id;
    std::string allyTemplate;

    void Fields(engine::FieldVisitor& v) {
        v("id", id);
        v("allyTemplate", allyTemplate);
    }
};

class NPCManager : public engine::Component, public engine::SceneSingleton<NPCManager> {
    ENGINE_COMPONENT(NPCManager)

  public:
    static constexpr std::string_view kNameFormat = "NPC {0} CharId:{1} // Level:{2} // isBoss:{3}";
    static constexpr int32_t kNameNumberMax = 9999;  // inclusive

    // Enemy templates (templates/NAME.json) for NPCEnemyType Humanoid, Skeleton, Wolf, Ghost, Tentacle,
    // Plant.
    std::string npcTemplate, npcTemplateSkeletons, npcTemplateWolf, npcTemplateGhost, npcTemplateTentacle,
        npcTemplatePlant;
    int32_t killedNPCCount = 0;
    // Of killedNPCCount, the removals of the player's allies (team Blue).
    int32_t removedAllyCount = 0;
    std::vector<AllyNpcIdPair> allyNpcIdPairs;
    std::string csvFileName = "NPCLevelData";
    std::vector<NPCLevel> npcLevels;

    // Restores the hired allies (SpawnAlliedNpc, the ally Part), when plugged in.
    static std::function<void(NPCManager&)>& SpawnAlliedNpcHook();

    void VisitFields(engine::FieldVisitor& v) override;

    // Once per scene, by the game manager after the player was spawned: loads the level table, restores
    // the allies, then initialises the areas that became active before it.
    void Init();
    bool initialized() const { return initialized_; }
    // Reads csvFileName into npcLevels (replacing them).
    void LoadData();
    // Loads the table when it has not been loaded yet (areas may spawn before Init).
    void EnsureLevelsLoaded();
    // The row with this level, or null.
    const NPCLevel* FindLevel(int32_t level) const;

    // The template name of an enemy type (empty when unknown).
    const std::string& TemplateFor(NPCEnemyType type) const;
    // A copy of the type's template at _transform's position, unrotated, as its child; the enemy's
    // Init(data), then its npcArea = na. Null (logged) when the template or its enemy is missing.
    engine::Component* SpawnEnemyNPCSpawnData(NpcArea* na, engine::GameObject* _transform,
                                              const SpawnDataNPC& data);
    // Counts the removal now; after `delay` s of real time removes the character (with its canvas and
    // its spawned copy) unless it is already gone.
    void DespawnNPC(engine::Component* npcToDespawn, float delay);
    // The removals of enemies (everything but team Blue) so far: what the enemy rush counts.
    int32_t EnemyRemovals() const { return killedNPCCount - removedAllyCount; }
    // Remembers the spawned copy of a character created elsewhere (allies), so DespawnNPC removes it.
    void RememberSpawnedCopy(engine::Component* npc, engine::GameObject* copyRoot);

    // Called by an area activated before Init: it initialises when Init runs.
    void DeferAreaInit(NpcArea* area);

  private:
    struct SpawnedCopy {
        engine::Ref<engine::Component> npc;
        engine::Ref<engine::GameObject> root;
    };
    engine::GameObject* TakeSpawnedCopy(engine::Component* npc);

    bool initialized_ = false;
    bool levelsLoaded_ = false;
    std::vector<SpawnedCopy> spawnedCopies_;
    std::vector<engine::Ref<NpcArea>> deferredAreas_;
};

// Registers NpcArea, NpcAreaTrigger, NPCManager and CriminalRush and plugs the NPC manager and the
// areas into the game manager.
void RegisterNpcAreaComponents();

}  // namespace tavrin
