// The enemy rush of the bounty board: kill a number of enemies before the event's task runs out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "game/poi/bounty_board_event.h"
#include "game/poi/task_manager.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace tavrin {

class CriminalRush : public BountyBoardEvent, public TaskCallbackReceiver {
    ENGINE_COMPONENT(CriminalRush)

  public:
    static constexpr std::string_view kCompletedTitle = "Enemy Rush completed!";
    static constexpr std::string_view kCompletedMessage = "All enemies slain!";
    static constexpr std::string_view kFailedTitle = "Enemy Rush failed!";
    static constexpr std::string_view kFailedMessage = "{0}/{1} enemies slain!";
    static constexpr float kEndStepDelay = 0.1f;  // real time
    static constexpr float kConfettiHeight = 5.0f;
    static constexpr float kConfettiScale = 2.0f;

    // The canvas manager's top popup: title, message, red, fade out.
    static std::function<void(std::string_view title, std::string_view message, bool red, bool fadeOut)>&
    ShowTopPopupHook();

    engine::Ref<engine::ui::Text> counterText;
    engine::Ref<engine::ui::Text> timeLeftText;
    engine::Ref<engine::ui::Image> uiFillImage;
    int32_t npcsToKillForTaskCompletion = 12;
    int32_t npcsToSpawn = 0;
    int32_t countKilledNPCs = 0;
    int32_t countKilledFromNPCManager = 0;

    // Registers "EndEvent" as a task operation, so the task template can name it as its call-back.
    CriminalRush();

    void VisitFields(engine::FieldVisitor& v) override;

    // Ignored while the rush is already active.
    void StartEvent() override;
    // Only while active; the task argument of the call-back convention is accepted and not needed.
    void EndEvent() override;
    void EndEvent(GameTask&) { EndEvent(); }
    // Counts, shows the progress, and ends the rush at the target or when its task has completed.
    void Update() override;

    // The failure text, "7/12 enemies slain!".
    std::string FailureMessage() const;
};

}  // namespace tavrin
