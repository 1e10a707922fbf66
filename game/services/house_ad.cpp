// The desktop house-ad overlay: a real-time countdown that rewards, or a close that does not.
#include "game/services/house_ad.h"

#include <cmath>
#include <string>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/services/services_manager.h"

namespace tavrin {

// Shows an overlay that drains a timer and tells the services manager how it ended. Begin sets the
// time, Update lowers it each frame, and the timer's end and the close button both lead to Finish.
// The finished flag joins the two paths: once it is set, Update stops counting and another Finish
// returns at once.
void HouseAd::VisitFields(engine::FieldVisitor& v) {
    v("countdownText", countdownText);
    v("placementText", placementText);
    v("closeButton", closeButton);
    v("progressFill", progressFill);
    v("remaining", remaining);
    v("finished", finished);
    v("duration", duration);
}

void HouseAd::Begin(float seconds, const std::string& placementId) {
    // A zero or negative length becomes 0, so the first Update already rewards.
    remaining = seconds > 0 ? seconds : 0;
    duration = remaining;
    finished = false;
    if (engine::ui::Text* t = placementText.Get()) t->text = placementId;
    RefreshText();
    spdlog::info("HouseAd: showing {} ({} s)", placementId, remaining);
}

void HouseAd::Start() {
    if (engine::ui::Button* b = closeButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { Finish(false); });
    }
}

void HouseAd::Update() {
    if (finished) return;
    remaining -= engine().time().unscaledDelta;
    if (remaining <= 0) {
        remaining = 0;
        Finish(true);
        return;
    }
    RefreshText();
}

void HouseAd::RefreshText() {
    if (engine::ui::Image* fill = progressFill.Get())
        fill->fillAmount = duration > 0 ? remaining / duration : 0.0f;
    engine::ui::Text* t = countdownText.Get();
    if (!t) return;
    // Rounding up shows 2.1 s as 3 and keeps 1 on screen until the time is out.
    const int whole = static_cast<int>(std::ceil(remaining));
    t->text = "Reward in " + std::to_string(whole > 0 ? whole : 0) + "...";
}

void HouseAd::Finish(bool rewarded) {
    if (finished) return;
    // Set before the report, so a Finish that comes in during it or before the destruction cannot
    // report twice.
    finished = true;
    spdlog::info("HouseAd: {}", rewarded ? "watched to the end" : "closed early");
    if (ServicesManager* services = ServicesManager::Instance()) services->OnHouseAdFinished(rewarded);
    scene().Destroy(&gameObject());
}

}  // namespace tavrin
