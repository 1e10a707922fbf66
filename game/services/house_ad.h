// The desktop house-ad: a full-screen overlay that stands in for a rewarded video. It counts down
// ("Reward in 3...") in real time and then rewards; its close button ends it early without a reward.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace tavrin {

class HouseAd : public engine::Component {
    ENGINE_COMPONENT(HouseAd)

  public:
    static constexpr std::string_view kCountdownFormat = "Reward in {}...";

    // ---- Fields (the view's parts, set by its template) ----
    engine::Ref<engine::ui::Text> countdownText;
    engine::Ref<engine::ui::Text> placementText;
    engine::Ref<engine::ui::Button> closeButton;
    // A bar that drains with the countdown (its fill amount), optional.
    engine::Ref<engine::ui::Image> progressFill;
    // Real seconds left; the countdown shows them rounded up.
    float remaining = 3.0f;
    bool finished = false;
    float duration = 3.0f;

    void VisitFields(engine::FieldVisitor& v) override;

    // Starts the countdown for one request (the placement is shown small under the countdown).
    void Begin(float seconds, const std::string& placementId);
    // Binds the close button (earlier bindings removed).
    void Start() override;
    // Counts down on unscaled time, so a paused game (time scale 0) still gets its reward.
    void Update() override;

    // Ends the ad: rewarded or closed. Reports to the services manager once and removes the overlay.
    void Finish(bool rewarded);

  private:
    void RefreshText();
};

}  // namespace tavrin
