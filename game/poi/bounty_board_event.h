// An event offered by the bounty board: its flags, its UI and its timed task. The board itself plugs
// into the hooks (close its panel, remember the previously played event, go on cooldown).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/poi/task_manager.h"

namespace engine {
class GameObject;
}

namespace tavrin {

class BountyBoardEvent;

struct BountyBoardHooks {
    // The board's panel closes (an event started).
    std::function<void(BountyBoardEvent&)> onEventStarted;
    // The board remembers the event as the previously played one (an event ended).
    std::function<void(BountyBoardEvent&)> onEventEnded;
    // The board goes on cooldown (GoOnCooldown).
    std::function<void()> goOnCooldown;
};

class BountyBoardEvent : public engine::Component {
  public:
    static BountyBoardHooks& Hooks() {
        static BountyBoardHooks hooks;
        return hooks;
    }

    bool isEnabled = true;
    bool isEventActive = false;
    std::string eventName;
    std::string eventImage;  // sprite name
    engine::Ref<engine::GameObject> uiToEnable;
    GameTask eventTaskTemplate;
    std::shared_ptr<GameTask> instanceOfTask;

    void VisitFields(engine::FieldVisitor& v) override {
        v("isEnabled", isEnabled);
        v("isEventActive", isEventActive);
        v("eventName", eventName);
        v("eventImage", eventImage);
        v("uiToEnable", uiToEnable);
        v("eventTaskTemplate", eventTaskTemplate);
        v("instanceOfTask", instanceOfTask);
    }

    // The board's part of starting: the event becomes active and the board's panel closes.
    virtual void StartEvent() {
        isEventActive = true;
        if (auto& started = Hooks().onEventStarted) started(*this);
    }
    // The board's part of ending: the event becomes inactive and is remembered as the last one played.
    virtual void EndEvent() {
        isEventActive = false;
        if (auto& ended = Hooks().onEventEnded) ended(*this);
    }
    virtual void OnNPCTargetKilled() {}
};

}  // namespace tavrin
