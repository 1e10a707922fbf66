// The chest pickup: flight without credit, then the tier's offer with game time stopped.
#include "game/carry/chest_pickup.h"

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "game/player/player_controller_base.h"

namespace tavrin {

// Takes a chest from contact to offer. OnPlayerContact marks it picked up and schedules a delayed
// call that starts the flight; OnFrame then moves it with the base class's FlyTowardTarget and, on
// arrival, hands the tier's pair to the offer view, stops game time and removes the chest.
// isPickedUp and flying_ together tell the stages apart: picked up but not flying means the delay
// is still running.
void ChestPickup::VisitFields(engine::FieldVisitor& v) {
    PickupBase::VisitFields(v);
    v("chestPairs", chestPairs);
    v("thisChestTier", thisChestTier);
    v("canvasObj", canvasObj);
    v("onPickedUpChestCanvas", onPickedUpChestCanvas);
}

const ChestPair* ChestPickup::PairFor(ChestTier tier) const {
    for (const auto& pair : chestPairs)
        if (pair.ct == tier) return &pair;
    return nullptr;
}

void ChestPickup::OnCreated() {
    CreateGlow();
    if (engine::GameObject* canvas = canvasObj.Get()) canvas->SetActive(false);
}

void ChestPickup::Init(ChestTier ct) {
    thisChestTier = ct;
    // Every mesh is hidden before the chosen one is shown, so a mesh shared by two pairs still
    // ends up visible. A tier without a pair shows none.
    for (const auto& pair : chestPairs)
        if (engine::GameObject* mesh = pair.chestMesh.Get()) mesh->SetActive(false);
    if (const ChestPair* pair = PairFor(ct))
        if (engine::GameObject* mesh = pair->chestMesh.Get()) mesh->SetActive(true);
    engine().tweens().PunchScale(transform(), {2, 2, 2}, kInitPunchDuration, 10, 1);
}

void ChestPickup::OnPlayerContact(PlayerControllerBase& controller) {
    if (isVisualOnly || isPickedUp) return;
    // Set before the delay, not after it, so further contacts during the wait cannot schedule a
    // second flight.
    isPickedUp = true;
    controller_ = &controller;
    engine()
        .tweens()
        .DelayedCall(kCollectDelay,
                     [self = engine::Ref<ChestPickup>(this)] {
                         ChestPickup* p = self.Get();
                         if (!p) return;
                         PlayerControllerBase* pc = p->controller_.Get();
                         if (!pc) {
                             p->isPickedUp = false;
                             return;
                         }
                         p->BeginFlight(*pc);
                         if (engine::GameObject* glow = p->fxInstance.Get()) {
                             p->engine()
                                 .tweens()
                                 .Scale(glow->transform(), 0.0f, kGlowShrinkDuration)
                                 .OnComplete([glowRef = engine::Ref<engine::GameObject>(glow)] {
                                     if (auto& vibrate = Hooks().lightVibrate) vibrate();
                                     if (engine::GameObject* g = glowRef.Get()) g->scene().Destroy(g);
                                 });
                         }
                     })
        .SetTarget(engine::Ref<engine::Object>(&gameObject()));
}

void ChestPickup::OnFrame() {
    // During the delay isPickedUp is already true while BeginFlight has not yet set the target;
    // without the flying_ test this branch would release the chest too early.
    if (isPickedUp && flying_ && !pickedUpByTransform) {
        // The player vanished mid-flight: the chest is collectable again, so it is not lost.
        isPickedUp = false;
        flying_ = false;
        return;
    }
    if (!FlyTowardTarget()) return;
    if (const ChestPair* pair = PairFor(thisChestTier)) {
        if (auto* view = dynamic_cast<ChestOfferView*>(onPickedUpChestCanvas.Get())) {
            view->OnChestOpenView(*pair);
            ActivateView();
        } else {
            spdlog::warn("ChestPickup: no chest offer controller; the offer is skipped");
        }
    } else {
        spdlog::warn("{}{}; the offer is skipped", kNoPairLog, static_cast<int>(thisChestTier));
    }
    // Reached also when the offer was skipped, so a chest with a missing pair or view still
    // disappears.
    Arrive();
}

void ChestPickup::ActivateView() {
    engine::GameObject* canvas = canvasObj.Get();
    // Without a canvas, time keeps running; otherwise the game would stop with no offer on screen.
    if (!canvas) return;
    // The canvas must leave the chest before Arrive deactivates and destroys the chest's object,
    // or it would go with it.
    canvas->SetParent(nullptr, true);
    canvas->SetActive(true);
    engine().time().scale = 0.0f;
}

}  // namespace tavrin
