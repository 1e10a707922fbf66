// LoopingPoi: the money station. Once unlocked it lays a coin pickup into the first free slot of its
// grid every production tick, while fewer than maxSpawnCount slots hold one; the hero collects them by
// walking over them, which frees their slots.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "game/poi/poi_base.h"
#include "game/progression/player_record.h"

namespace tavrin {

class PickupBase;
class PoiSpecifics;

class LoopingPoi : public PoiBase {
    ENGINE_COMPONENT(LoopingPoi)

  public:
    static constexpr const char* kSaveAdLog = "SaveCurrentADtoPlayerProfile";

    // ---- Fields, in declaration order (after the station's) ----
    float eachXGive = 0.1f;                                       // seconds per production tick
    float elapsedGive = 0;                                        // production timer
    int32_t maxSpawnCount = 20;                                   // most coins lying in the slots at once
    std::vector<engine::Ref<PickupBase>> pickupsSpawned;          // produced and not yet destroyed
    std::vector<engine::Ref<engine::GameObject>> gridTransforms;  // the slots
    int32_t gridSizeX = 0;                                        // layers stacked upwards (offsetY apart)
    int32_t gridSizeY = 0;                                        // columns along x (offsetX apart)
    int32_t gridSizeZ = 0;                                        // rows along z (offsetZ apart)
    float offsetX = 0;
    float offsetY = 0;
    float offsetZ = 0;
    std::vector<AttributeData> upgradeAdAttributeDatas;  // attribute values to write into the profile
    engine::Ref<PoiSpecifics> poiSpecifics;              // told when the station unlocks

    void VisitFields(engine::FieldVisitor& v) override;

    // Start: the station's start, then the slots (X outermost, then Y, then Z), as children of the
    // station at its position + (offsetX x b, offsetY x a, offsetZ x c).
    void Start() override;
    // Per frame: the station's frame; unlocked, one production tick every eachXGive s (scaled time).
    void Update() override;
    void OnPoiUnlocked() override;
    // The money station does nothing when its task completes.
    void OnCompleteTask() override {}

    // One production tick: the first free slot gets a coin, unless maxSpawnCount slots hold one or no
    // slot is free. Returns the coin laid, or null.
    PickupBase* Produce();
    // Starts a copy of the station's task template lasting eachXGive as the station's running task; the
    // previous production task leaves the task list first, so one task per station is listed at most.
    void StartTask();
    // Writes the second entry of upgradeAdAttributeDatas into the profile's attributes and saves.
    void SaveCurrentADtoPlayerProfile();

    // Slots that hold exactly one child (a coin).
    int32_t FilledSlots() const;

  private:
    void BuildGrid();
};

}  // namespace tavrin
