#include "game/poi/test_task_slider.h"

#include "engine/core/game_object.h"
#include "game/poi/task_manager.h"

namespace tavrin {

// Polls one task by its id on each update and mirrors its progress on a slider. Because the lookup
// is repeated every frame, a task that ends or is replaced shows on the next one.
void TestTaskSlider::VisitFields(engine::FieldVisitor& v) {
    v("thisTaskId", thisTaskId);
    v("slider", slider);
}

void TestTaskSlider::Awake() {
    if (!slider) slider = gameObject().GetComponent<engine::ui::Slider>();
}

void TestTaskSlider::Update() {
    TaskManager* tasks = TaskManager::Instance();
    std::shared_ptr<GameTask> task = tasks ? tasks->GetGameTaskById(thisTaskId) : nullptr;
    engine::ui::Slider* view = slider.Get();
    if (task) {
        activeTask = task;
        if (view) {
            view->minValue = 0;
            view->maxValue = task->timeToComplete;
            view->SetValueWithoutNotify(task->currentTaskTime);
        }
    } else {
        if (view) view->SetValueWithoutNotify(0);
        activeTask.reset();
    }
}

// Acts on the task that the last Update found, so before the first update there is nothing to
// kill.
void TestTaskSlider::KillTask() {
    if (!activeTask) return;
    if (TaskManager* tasks = TaskManager::Instance()) tasks->KillTask(activeTask);
}

}  // namespace tavrin
