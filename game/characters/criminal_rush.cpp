/*
 * Runs a timed kill event. Starting it notes how many enemies have been removed so far and starts
 * a countdown task; each Update while it is active turns the growth of that number into the score,
 * draws it, and ends the rush at the target or once the task has completed. The task's call-back
 * is a further way to the end, so EndEvent tests the active flag before it does its work. The
 * outcome is fixed at that moment and announced by a delayed call that holds copies only.
 */
#include "game/characters/criminal_rush.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/text/format.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/characters/npc_manager.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller.h"

namespace tavrin {

// The hook is created on first use, so it can be set before any rush exists. It stays empty until
// somebody sets it, which is why EndEvent tests it before each call.
std::function<void(std::string_view, std::string_view, bool, bool)>& CriminalRush::ShowTopPopupHook() {
    static std::function<void(std::string_view, std::string_view, bool, bool)> hook;
    return hook;
}

CriminalRush::CriminalRush() {
    RegisterTaskOperation("EndEvent", [this](GameTask& task) { EndEvent(task); });
}

void CriminalRush::VisitFields(engine::FieldVisitor& v) {
    BountyBoardEvent::VisitFields(v);
    v("counterText", counterText);
    v("timeLeftText", timeLeftText);
    v("uiFillImage", uiFillImage);
    v("npcsToKillForTaskCompletion", npcsToKillForTaskCompletion);
    v("npcsToSpawn", npcsToSpawn);
    v("countKilledNPCs", countKilledNPCs);
    v("countKilledFromNPCManager", countKilledFromNPCManager);
}

void CriminalRush::StartEvent() {
    // A second start would orphan the running task, whose later call-back would end the new rush.
    if (isEventActive) {
        spdlog::info("CriminalRush: already active; start ignored");
        return;
    }
    BountyBoardEvent::StartEvent();
    countKilledNPCs = 0;
    if (engine::GameObject* ui = uiToEnable.Get()) ui->SetActive(true);
    // The manager's count may already be above zero, so its present value is kept as the zero
    // point: 40 removals at the start and 47 later make 7 kills.
    NPCManager* manager = NPCManager::Instance();
    // Only enemies count: an ally that falls during the rush is no enemy slain.
    countKilledFromNPCManager = manager ? manager->EnemyRemovals() : 0;
    if (TaskManager* tasks = TaskManager::Instance()) {
        instanceOfTask = tasks->StartNewTask(eventTaskTemplate);
    } else {
        spdlog::warn("CriminalRush: no TaskManager in the scene; the rush has no time limit");
        instanceOfTask = nullptr;
    }
    if (TavrinGameManager* gm = TavrinGameManager::Instance()) {
        if (PlayerController* pc = gm->pc.Get()) pc->canInteractWithNPCs = true;
        gm->TogglePois(false);
    }
}

std::string CriminalRush::FailureMessage() const {
    const std::array<engine::text::FormatArg, 2> args{countKilledNPCs, npcsToSpawn};
    return engine::text::FormatWithArgs(kFailedMessage, args);
}

void CriminalRush::EndEvent() {
    if (!isEventActive) return;
    BountyBoardEvent::EndEvent();
    if (instanceOfTask) {
        if (TaskManager* tasks = TaskManager::Instance()) tasks->KillTask(instanceOfTask);
        instanceOfTask = nullptr;
    }
    if (engine::GameObject* ui = uiToEnable.Get()) ui->SetActive(false);

    // Result and text are worked out before the delay and copied into the call. A new start may
    // reset the count in the meantime, and the call never touches this object, so it works even if
    // the event is gone by then.
    const bool completed = countKilledNPCs >= npcsToKillForTaskCompletion;
    const std::string failure = FailureMessage();
    engine().tweens().DelayedCall(kEndStepDelay, [completed, failure] {
        TavrinGameManager* gm = TavrinGameManager::Instance();
        if (gm) gm->TogglePois(true);
        auto& popup = ShowTopPopupHook();
        if (completed) {
            if (popup) popup(kCompletedTitle, kCompletedMessage, false, true);
            PlayerControllerBase* player = gm ? gm->pcBase.Get() : nullptr;
            FXManager* fx = FXManager::Instance();
            if (player && fx) {
                const engine::Vector3 at =
                    player->transform().position() + engine::Vector3{0.0f, kConfettiHeight, 0.0f};
                if (engine::GameObject* confetti = fx->SpawnEffect("confettiBlast", at))
                    confetti->transform().SetLocalScale({kConfettiScale, kConfettiScale, kConfettiScale});
            }
            // Of the two outcomes only a completed rush calls goOnCooldown here; a failed one just
            // shows its text.
            if (auto& cooldown = BountyBoardEvent::Hooks().goOnCooldown) cooldown();
        } else if (popup) {
            popup(kFailedTitle, failure, false, true);
        }
    });
}

void CriminalRush::Update() {
    if (!isEventActive) return;
    const NPCManager* manager = NPCManager::Instance();
    // Without a manager the starting count is subtracted from itself, so the score is 0 and not a
    // negative number.
    countKilledNPCs =
        (manager ? manager->EnemyRemovals() : countKilledFromNPCManager) - countKilledFromNPCManager;
    if (const GameTask* task = instanceOfTask.get()) {
        if (engine::ui::Text* t = timeLeftText.Get())
            t->text = engine::text::FormatFixed(task->timeToComplete - task->currentTaskTime, 0);
    }
    if (engine::ui::Text* t = counterText.Get())
        t->text = std::to_string(countKilledNPCs) + "/ " + std::to_string(npcsToKillForTaskCompletion);
    if (engine::ui::Image* fill = uiFillImage.Get()) {
        // A target of 0 (or less) counts as 1, so the fill stays finite.
        const float target =
            static_cast<float>(npcsToKillForTaskCompletion > 0 ? npcsToKillForTaskCompletion : 1);
        // With a target of 12, 7 kills fill about 0.58 of the image; kills beyond the target stay
        // at 1.
        fill->fillAmount = std::clamp(static_cast<float>(countKilledNPCs) / target, 0.0f, 1.0f);
    }
    // The target is tested before the clock, so when the last kill and the end of the time show up
    // in the same Update the rush counts as completed.
    if (countKilledNPCs >= npcsToKillForTaskCompletion) {
        EndEvent();
        return;
    }
    // The task's time ran out: end here too, whether or not its call-back was wired in the scene.
    if (instanceOfTask && instanceOfTask->isCompleted) EndEvent();
}

}  // namespace tavrin
