// The station base: payments, unlocking, the station task and the canvas.
#include "game/poi/poi_base.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/physics/collider.h"
#include "engine/prefs/prefs.h"
#include "engine/text/format.h"
#include "game/core/active_area.h"
#include "game/persistence/stored_values.h"
#include "game/persistence/unreadable_keys.h"
#include "game/poi/gate_unlock.h"
#include "game/poi/poi_player.h"
#include "game/poi/poi_specifics.h"

namespace tavrin {

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get()) o->SetActive(active);
}

template <class T>
void SetComponentEnabled(const engine::Ref<T>& component, bool enabled) {
    if (T* c = component.Get()) c->SetEnabled(enabled);
}

bool IsListed(const TaskManager& manager, const TaskManager::TaskPtr& task) {
    if (!task || !manager.gameTasks) return false;
    const auto& active = manager.gameTasks->active;
    return std::find(active.begin(), active.end(), task) != active.end();
}

}  // namespace

PoiBase::PoiBase() {
    RegisterTaskOperation("OnCompleteTask", [this](GameTask&) { OnCompleteTask(); });
    RegisterTaskOperation("OnCooldownFinished", [this](GameTask& task) {
        // The completed task may not be the one this station remembers (a second cooldown template
        // naming this station); either way it is done and leaves the list.
        if (TaskManager* manager = TaskManager::Instance()) manager->FinishTask(task);
        OnCooldownFinished();
    });
}

void PoiBase::VisitFields(engine::FieldVisitor& v) {
    v("uniquePoiId", uniquePoiId);
    v("poiType", poiType);
    v("isPlayerInside", isPlayerInside);
    v("isOnCooldown", isOnCooldown);
    v("cooldownGameTask", cooldownGameTask);
    v("poiFillingImageNormalColor", poiFillingImageNormalColor);
    v("isUnlockableByCash", isUnlockableByCash);
    v("currentDeposit", currentDeposit);
    v("depositToUnlock", depositToUnlock);
    v("eachX", eachX);
    v("elapsed", elapsed);
    v("depositsMade", depositsMade);
    v("materialsToChangeToGrayscaleUnlock", materialsToChangeToGrayscaleUnlock);
    v("minMaxGradient", minMaxGradient);
    v("isLocked", isLocked);
    v("wasUnlockedAtStart", wasUnlockedAtStart);
    v("unlockableBuilding", unlockableBuilding);
    v("objectToDisable", objectToDisable);
    v("timeSinceEnteredPoi", timeSinceEnteredPoi);
    v("timeToStartDeductingCash", timeToStartDeductingCash);
    v("poiDisplayName", poiDisplayName);
    v("poiCanvas", poiCanvas);
    v("poiVisuals", poiVisuals);
    v("templateGameTaskForPoi", templateGameTaskForPoi);
    v("instanceOfTask", instanceOfTask);
    v("showHorizontalLineHere", showHorizontalLineHere);
}

// ---------------------------------------------------------------- hooks

void PoiBase::Start() {
    if (PoiCanvas* canvas = poiCanvas.Get()) {
        canvas->SetFill(0);
        if (engine::ui::Text* name = canvas->poiNameText.Get()) name->text = poiDisplayName;
    }

    if (isUnlockableByCash) {
        const std::string key = DepositKey();
        // A negative stored deposit reads as 0; one of another kind is kept as it is and not saved over.
        const LoadResult<int32_t> stored =
            key.empty() ? LoadResult<int32_t>{} : LoadStoredInt(key, 0, std::numeric_limits<int32_t>::max());
        currentDeposit = stored.ok() ? stored.value : 0;
        if (currentDeposit >= depositToUnlock) {
            UnlockPoi(true);
            ShowBuilding();
            wasUnlockedAtStart = true;
        } else {
            // A cash station is locked until paid, whatever the scene says.
            isLocked = true;
        }
    }

    engine::Ref<PoiBase> self(this);
    engine()
        .tweens()
        .DelayedCall(kLockDelay,
                     [self] {
                         PoiBase* poi = self.Get();
                         if (!poi) return;
                         if (poi->isLocked) {
                             poi->LockPoi();
                         } else {
                             poi->UnlockPoi(true);
                             poi->wasUnlockedAtStart = true;
                         }
                     })
        .SetTarget(engine::Ref<engine::Object>(this));

    InvokeRepeating(kEverySecondTimer, kFirstSecondCall, 1.0f, [this] { UpdateEverySecond(); });
}

void PoiBase::Update() {
    if (!poi_player::HasCurrentController()) return;
    PoiCanvas* canvas = poiCanvas.Get();

    if (isUnlockableByCash && canvas)
        if (engine::ui::Text* floor = canvas->floorText.Get())
            floor->text = std::to_string(std::max<int64_t>(0, int64_t{depositToUnlock} - currentDeposit));

    if (isLocked) return;

    engine::ui::Text* cooldownText = canvas ? canvas->cooldownTimeText.Get() : nullptr;
    if (!isOnCooldown && cooldownText) cooldownText->text.clear();

    if (!canvas) return;
    const GameTask* task = instanceOfTask.get();
    if (!task) {
        canvas->SetFill(0);
        return;
    }
    if (task->isCompleted) {
        canvas->SetFill(1);
    } else {
        canvas->SetFill(task->timeToComplete > 0
                            ? std::clamp(task->currentTaskTime / task->timeToComplete, 0.0f, 1.0f)
                            : 0.0f);
    }
    if (isOnCooldown && cooldownText)
        cooldownText->text =
            engine::text::FormatMinutesSeconds(double{task->timeToComplete} - double{task->currentTaskTime});
}

void PoiBase::OnTriggerEnter(engine::Collider& other) {
    if (!RunsTaskOnEnter() || !IsPlayerCollider(other)) return;
    spdlog::info("{} entered POI trigger", other.gameObject().name());
    TaskManager* manager = TaskManager::Instance();
    if (!manager) {
        spdlog::warn("POI {}: no task manager in the scene, the station task does not start",
                     gameObject().name());
        return;
    }
    // A second enter without an exit (the collider toggle of UnlockPoi, stations shown again) must not
    // leave the first task ticking on its own.
    KillRunningTask();
    instanceOfTask = manager->StartNewTask(TaskCopy(templateGameTaskForPoi));
}

void PoiBase::OnTriggerExit(engine::Collider& other) {
    if (!IsPlayerCollider(other)) return;
    poi_player::AllowNpcInteraction(other);
    isPlayerInside = false;
    timeSinceEnteredPoi = 0;
    depositsMade = 0;
    if (!RunsTaskOnEnter()) return;
    spdlog::info("{} exited POI trigger", other.gameObject().name());
    KillRunningTask();
    if (PoiCanvas* canvas = poiCanvas.Get()) canvas->SetFill(0);
}

void PoiBase::OnTriggerStay(engine::Collider& other) {
    if (!IsPlayerCollider(other)) return;
    const float step = engine().time().fixedDelta;
    isPlayerInside = true;
    timeSinceEnteredPoi += step;
    if (!isUnlockableByCash || !isLocked || !(timeSinceEnteredPoi > timeToStartDeductingCash)) return;
    TakePayment(step, other);
}

void PoiBase::OnCompleteTask() {
    spdlog::info("OnCompleteTask POI: {}", gameObject().name());
    poi_player::BlowConfetti(transform().position() + engine::Vector3{0, kConfettiHeight, 0});
}

// ---------------------------------------------------------------- payment

void PoiBase::TakePayment(float stepTime, engine::Collider& player) {
    elapsed += stepTime;
    if (elapsed < eachX) return;
    elapsed = eachX > 0 ? std::fmod(elapsed, eachX) : 0.0f;

    // Cash paid into a deposit that cannot be saved would be lost: a station whose stored deposit could
    // not be read (it is kept as it is) takes nothing in this session.
    if (UnreadableKeys::IsHeld(DepositKey())) return;
    const int32_t cash = poi_player::CashBalance();
    if (cash <= 0) return;
    const int64_t remaining = int64_t{depositToUnlock} - currentDeposit;
    if (remaining <= 0) return;  // a kind locked a paid station again: nothing more to pay

    int32_t payment = 1;
    if (depositsMade >= 1 && depositsMade <= 49 && remaining >= 10 && cash >= 10) {
        payment = 10;
    } else if (depositsMade >= 50 && remaining >= 100 && cash >= 100) {
        payment = 100;
    }

    // The deposit is only credited when the cash can be taken.
    if (!poi_player::HasCarrier(player)) return;
    depositsMade += 1;
    currentDeposit += payment;
    SaveDeposit();
    if (currentDeposit >= depositToUnlock) UnlockPoi(false);
    poi_player::DeductCash(player, payment);
}

// ---------------------------------------------------------------- operations

void PoiBase::UnlockPoi(bool /*fromStart*/) {
    isLocked = false;
    ShowBuilding();
    if (PoiVisuals* visuals = poiVisuals.Get()) visuals->ShowUnlockedEffects(true);
    TweenMaterialsGray(0);
    // Only the canvas fade spares the lighthouse; its parts follow the lock state like every station's.
    if (poiType != PoiType::Lighthouse) FadeCanvas(1);
    if (PoiCanvas* canvas = poiCanvas.Get()) {
        SetActive(canvas->topPart, true);
        SetActive(canvas->floorPart, false);
    }
    OnPoiUnlocked();
    // Re-entering the world makes a player who is already standing here enter again, which starts the
    // station task of the now unlocked station. A collider switched off on purpose stays off.
    if (engine::Collider* collider = StationCollider(); collider && collider->enabled()) {
        collider->SetEnabled(false);
        collider->SetEnabled(true);
    }
}

void PoiBase::LockPoi() {
    isLocked = true;
    if (PoiVisuals* visuals = poiVisuals.Get()) visuals->ShowUnlockedEffects(false);
    TweenMaterialsGray(1);
    if (PoiCanvas* canvas = poiCanvas.Get()) {
        SetActive(canvas->topPart, false);
        SetActive(canvas->floorPart, true);
    }
    if (poiType != PoiType::Lighthouse) FadeCanvas(kLockedCanvasAlpha);
}

void PoiBase::GoOnCooldown() {
    if (isOnCooldown) return;
    TaskManager* manager = TaskManager::Instance();
    if (!manager) {
        spdlog::warn("POI {}: no task manager in the scene, no cooldown", gameObject().name());
        return;
    }
    isOnCooldown = true;
    PoiCanvas* canvas = poiCanvas.Get();
    if (engine::ui::Image* fill = canvas ? canvas->fillingImage.Get() : nullptr) {
        poiFillingImageNormalColor = fill->color;
        fill->color = engine::Color::White();
    }
    // The station task must not complete (and open its view) during the cooldown.
    KillRunningTask();
    instanceOfTask = manager->StartNewTask(TaskCopy(cooldownGameTask));
    if (PoiVisuals* visuals = poiVisuals.Get()) visuals->ShowUnlockedEffects(false);
    if (canvas) {
        SetComponentEnabled(canvas->poiImage, false);
        SetComponentEnabled(canvas->poiNameText, false);
    }
}

void PoiBase::OnCooldownFinished() {
    if (TaskManager* manager = TaskManager::Instance(); manager && instanceOfTask)
        manager->FinishTask(instanceOfTask);
    instanceOfTask.reset();
    isOnCooldown = false;
    if (PoiVisuals* visuals = poiVisuals.Get()) visuals->ShowUnlockedEffects(true);
    if (PoiCanvas* canvas = poiCanvas.Get()) {
        SetComponentEnabled(canvas->poiImage, true);
        SetComponentEnabled(canvas->poiNameText, true);
        if (engine::ui::Image* fill = canvas->fillingImage.Get()) fill->color = poiFillingImageNormalColor;
        canvas->SetFill(0);
    }
}

// ---------------------------------------------------------------- helpers

std::string PoiBase::DepositKey() const {
    const ActiveAreaSource* area = FindActiveAreaSource();
    if (!area) return {};
    return "DEPOSIT_" + uniquePoiId + "_" + std::string(AreaName(area->ActiveArea()));
}

engine::Collider* PoiBase::StationCollider() const {
    return gameObject().GetComponent<engine::Collider>();
}

bool PoiBase::IsPlayerCollider(const engine::Collider& collider) {
    return poi_player::IsPlayerCollider(collider);
}

bool PoiBase::RunsTaskOnEnter() const {
    return !isLocked && !isOnCooldown && templateGameTaskForPoi.type == GameTaskType::OnEnterTrigger;
}

void PoiBase::KillRunningTask() {
    if (!instanceOfTask) return;
    if (TaskManager* manager = TaskManager::Instance(); manager && IsListed(*manager, instanceOfTask))
        manager->KillTask(instanceOfTask);
    instanceOfTask.reset();
}

void PoiBase::SaveDeposit() {
    const std::string key = DepositKey();
    if (key.empty()) {
        if (!warnedNoArea_) {
            warnedNoArea_ = true;
            spdlog::warn("POI {}: no game manager tells the active area, the deposit is not saved",
                         uniquePoiId);
        }
        return;
    }
    SaveStoredInt(key, currentDeposit);
}

void PoiBase::ShowBuilding() {
    SetActive(unlockableBuilding, true);
    SetActive(objectToDisable, false);
}

std::string PoiBase::TweenId(const char* what) const {
    return std::string(what) + "#" + std::to_string(Slot()) + "." + std::to_string(Generation());
}

void PoiBase::TweenMaterialsGray(float to) {
    // One tween per renderer and lock change, from the grey the material shows now: a change of mind
    // half-way replaces the running tweens, a repeated call keeps them.
    const std::string id = TweenId("_EffectAmount");
    auto& tweens = engine().tweens();
    // Locking a station that is already going grey (a kind that locks every frame) leaves it going.
    if (grayTarget_ == to && tweens.IsTweening(id)) return;
    tweens.Kill(id);
    grayTarget_ = to;
    for (const auto& ref : materialsToChangeToGrayscaleUnlock) {
        engine::MeshRenderer* renderer = ref.Get();
        if (!renderer || renderer->material.grayAmount == to) continue;
        engine::Ref<engine::MeshRenderer> target = ref;
        tweens
            .To([target, to] { return target ? target->material.grayAmount : to; },
                [target](float value) {
                    if (engine::MeshRenderer* r = target.Get()) r->material.grayAmount = value;
                },
                to, kEffectTweenTime)
            .SetId(id)
            .SetTarget(engine::Ref<engine::Object>(renderer));
    }
}

void PoiBase::FadeCanvas(float to) {
    PoiCanvas* canvas = poiCanvas.Get();
    engine::ui::CanvasGroup* group = canvas ? canvas->canvasGroup.Get() : nullptr;
    if (!group) return;
    const std::string id = TweenId("PoiCanvasFade");
    auto& tweens = engine().tweens();
    if (fadeTarget_ == to && tweens.IsTweening(id)) return;
    tweens.Kill(id);
    fadeTarget_ = to;
    if (group->alpha == to) return;
    engine::Ref<engine::ui::CanvasGroup> target(group);
    tweens
        .Fade(
            engine::Ref<engine::Object>(group), [target, to] { return target ? target->alpha : to; },
            [target](float value) {
                if (engine::ui::CanvasGroup* g = target.Get()) g->alpha = value;
            },
            to, kCanvasFadeTime)
        .SetId(id);
}

GameTask PoiBase::TaskCopy(const GameTask& source) const {
    GameTask copy = source.CopyTemplate();
    // A template without a call-back object answers to its own station.
    if (!copy.callbackObjectOnCompletion) copy.callbackObjectOnCompletion = &gameObject();
    return copy;
}

void PoiBase::OnDestroy() {
    // A task left running would call back a station that is gone.
    KillRunningTask();
    if (engine::Engine* e = engine::Engine::Current()) {
        e->tweens().Kill(TweenId("_EffectAmount"));
        e->tweens().Kill(TweenId("PoiCanvasFade"));
    }
}

// ---------------------------------------------------------------- registration

void RegisterPoiComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<PoiBase>();
    registry.Register<PoiCanvas>();
    registry.Register<PoiVisuals>();
    registry.Register<PoiSpecifics>();
    registry.Register<GateUnlock>();
}

}  // namespace tavrin
