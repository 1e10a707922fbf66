// The money station: its slot grid, coin production and the profile write of its video offer.
#include "game/poi/looping_poi.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/scene/instantiate.h"
#include "game/carry/pickup_base.h"
#include "game/fx/fx_manager.h"
#include "game/poi/poi_specifics.h"
#include "game/poi/task_manager.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// Turns frame time into coins parked in a grid of child objects. Start builds the slots, then
// Update gathers time while the station is unlocked and calls Produce at most once per frame.
// Produce looks for room, restarts the progress task and instantiates a coin under the slot.
// Occupancy is read from the slots' children rather than kept as a counter, so a coin that leaves
// its slot makes room by itself.
void LoopingPoi::VisitFields(engine::FieldVisitor& v) {
    PoiBase::VisitFields(v);
    v("eachXGive", eachXGive);
    v("elapsedGive", elapsedGive);
    v("maxSpawnCount", maxSpawnCount);
    v("pickupsSpawned", pickupsSpawned);
    v("gridTransforms", gridTransforms);
    v("gridSizeX", gridSizeX);
    v("gridSizeY", gridSizeY);
    v("gridSizeZ", gridSizeZ);
    v("offsetX", offsetX);
    v("offsetY", offsetY);
    v("offsetZ", offsetZ);
    v("upgradeAdAttributeDatas", upgradeAdAttributeDatas);
    v("poiSpecifics", poiSpecifics);
}

void LoopingPoi::Start() {
    // A station whose saved deposit covers its price unlocks inside this call, so OnPoiUnlocked
    // can run before BuildGrid has made any slot.
    PoiBase::Start();
    BuildGrid();
}

void LoopingPoi::BuildGrid() {
    const engine::Vector3 origin = transform().position();
    // The last index runs fastest, so coins fill a row along z, then the next column, then the
    // next layer. With sizes 2, 3 and 4, a=1, b=2, c=3 lands at index 1*12 + 2*4 + 3 = 23 if the
    // list started empty.
    for (int32_t a = 0; a < gridSizeX; ++a)
        for (int32_t b = 0; b < gridSizeY; ++b)
            for (int32_t c = 0; c < gridSizeZ; ++c) {
                engine::GameObject* slot =
                    scene().CreateObject("Slot_" + std::to_string(gridTransforms.size()), &gameObject());
                slot->transform().SetPosition(origin + engine::Vector3{offsetX * static_cast<float>(b),
                                                                       offsetY * static_cast<float>(a),
                                                                       offsetZ * static_cast<float>(c)});
                gridTransforms.emplace_back(slot);
            }
}

void LoopingPoi::Update() {
    PoiBase::Update();
    if (isLocked) return;
    elapsedGive += engine().time().delta;
    if (elapsedGive < eachXGive) return;
    // The remainder carries over: with eachXGive 0.1 and 0.25 s gathered, one coin is due, not
    // two, and about 0.05 s stays. A zero interval skips fmod, which would yield NaN, and ticks
    // every frame.
    elapsedGive = eachXGive > 0 ? std::fmod(elapsedGive, eachXGive) : 0.0f;
    Produce();
}

int32_t LoopingPoi::FilledSlots() const {
    // A slot with two or more children counts neither as filled here nor as free in Produce.
    int32_t filled = 0;
    for (const auto& ref : gridTransforms)
        if (const engine::GameObject* slot = ref.Get(); slot && slot->children().size() == 1) ++filled;
    return filled;
}

PickupBase* LoopingPoi::Produce() {
    if (FilledSlots() >= maxSpawnCount) return nullptr;
    engine::GameObject* freeSlot = nullptr;
    for (const auto& ref : gridTransforms)
        if (engine::GameObject* slot = ref.Get(); slot && slot->children().empty()) {
            freeSlot = slot;
            break;
        }
    if (!freeSlot) return nullptr;

    // A full grid returns before this and leaves the last task in place. The template checks come
    // later, so progress restarts even when no coin follows.
    StartTask();

    FXManager* fx = FXManager::Instance();
    if (!fx || fx->cashPickup.empty()) {
        spdlog::warn("LoopingPoi {}: no effects manager with a cashPickup template, no coin is made",
                     uniquePoiId);
        return nullptr;
    }
    engine::GameObject* coin =
        engine::Instantiate(scene(), fx->cashPickup, freeSlot->transform().position(), {}, freeSlot);
    PickupBase* pickup = coin ? coin->GetComponent<PickupBase>() : nullptr;
    if (!pickup) {
        spdlog::warn("LoopingPoi {}: the template \"{}\" is not a pickup", uniquePoiId, fx->cashPickup);
        // Left in place, the object would remain a child of the slot and keep it from being free.
        if (coin) scene().Destroy(coin);
        return nullptr;
    }
    if (engine::GameObject* glow = pickup->fxInstance.Get()) glow->SetActive(false);
    pickupsSpawned.emplace_back(pickup);
    std::erase_if(pickupsSpawned, [](const engine::Ref<PickupBase>& p) { return !p || p->IsDestroying(); });
    return pickup;
}

void LoopingPoi::StartTask() {
    TaskManager* manager = TaskManager::Instance();
    if (!manager) {
        spdlog::warn("LoopingPoi {}: no task manager in the scene, the production shows no progress",
                     uniquePoiId);
        return;
    }
    // The previous production task is done with (usually completed): it leaves the list silently.
    if (instanceOfTask) manager->FinishTask(instanceOfTask);
    GameTask copy = templateGameTaskForPoi.CopyTemplate();
    // The template's own duration is replaced so that the canvas fill spans one production tick.
    copy.timeToComplete = eachXGive;
    if (!copy.callbackObjectOnCompletion) copy.callbackObjectOnCompletion = &gameObject();
    instanceOfTask = manager->StartNewTask(copy);
}

void LoopingPoi::OnPoiUnlocked() {
    // This can run repeatedly: a station already paid at start unlocks in PoiBase::Start and again
    // after kLockDelay.
    if (PoiSpecifics* specifics = poiSpecifics.Get()) specifics->OnUnlocked();
}

void LoopingPoi::SaveCurrentADtoPlayerProfile() {
    spdlog::info(kSaveAdLog);
    if (upgradeAdAttributeDatas.size() < 2) {
        spdlog::warn(
            "LoopingPoi {}: upgradeAdAttributeDatas has {} entries, the second one is missing; nothing saved",
            uniquePoiId, upgradeAdAttributeDatas.size());
        return;
    }
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) {
        spdlog::warn("LoopingPoi {}: no player profile, nothing saved", uniquePoiId);
        return;
    }
    const AttributeData& wanted = upgradeAdAttributeDatas[1];
    AttributeEntry entry = profile->GetAttributesAttributeDataByKey(wanted.key);
    entry->value = wanted.value;
    profile->UpdatePlayerAttributes(entry, false);
}

}  // namespace tavrin
