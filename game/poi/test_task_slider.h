// A developer view of one running task: a slider that follows the task's progress.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/slider.h"

namespace tavrin {

struct GameTask;

// Each frame looks up the task `thisTaskId`; while there is one, the slider's range is
// [0, timeToComplete] and its value currentTaskTime; otherwise the value is 0.
class TestTaskSlider : public engine::Component {
    ENGINE_COMPONENT(TestTaskSlider)

  public:
    std::string thisTaskId = "test";
    // The slider shown; the one on this object when empty.
    engine::Ref<engine::ui::Slider> slider;
    // The task found at the last update (not scene data).
    std::shared_ptr<GameTask> activeTask;

    void VisitFields(engine::FieldVisitor& v) override;
    void Awake() override;
    void Update() override;
    // Kills the remembered task, if any.
    void KillTask();
};

}  // namespace tavrin
