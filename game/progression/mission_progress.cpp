// The area missions' bar and the area progress slider.
#include "game/progression/mission_progress.h"

#include <algorithm>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace tavrin {

// ---- MissionProgressBar ----

void MissionProgressBar::VisitFields(engine::FieldVisitor& v) {
    v("maxSliders", maxSliders);
    v("maxSlidersWidth", maxSlidersWidth);
    v("bar", bar);
    v("segments", segments);
    v("pins", pins);
    v("labels", labels);
    v("totalProgress", totalProgress);
    v("pxPerProgress", pxPerProgress);
}

// The width is read again on every call, so a resized bar is picked up by the next Init. An unset
// bar, or one whose rect has no width yet, falls back to maxSlidersWidth; a width of 0 would make
// the scale 0 and leave every segment empty.
float MissionProgressBar::BarWidth() const {
    if (const engine::ui::RectTransform* rect = bar.Get()) {
        const float width = rect->rect().width;
        if (width > 0.0f) return width;
    }
    return maxSlidersWidth;
}

// Works in two passes, because the scale needs the sum of all maxima before anything can be
// placed. With a width of 600 and maxima of 10, 20 and 30 the total is 60 and the scale 10 px per
// unit, so the pins land at 100, 300 and 600, and a first mission at 5 of 10 gets a fill 50 wide.
void MissionProgressBar::Init(const std::vector<GameMissionData>& missions) {
    const float width = BarWidth();
    // A negative maxSliders is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned count.
    const size_t count = std::min(segments.size(), static_cast<size_t>(std::max(maxSliders, 0)));
    int64_t total = 0;
    // Runs over all segments, not just the first count, so that segments shown by an earlier call
    // with more missions are hidden again.
    for (size_t i = 0; i < segments.size(); ++i) {
        engine::ui::RectTransform* segment = segments[i].Get();
        const bool used = i < count && i < missions.size() && missions[i].maxProgress > 0;
        if (segment) segment->gameObject().SetActive(used);
        if (used) total += missions[i].maxProgress;
    }
    // Summed in 64 bits and capped here, so large maxima cannot overflow the 32-bit field.
    totalProgress = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    // No mission with a maximum: nothing to share out (0, which Refresh reports), never width / 0.
    pxPerProgress = totalProgress > 0 ? width / static_cast<float>(totalProgress) : 0.0f;
    float start = 0.0f;
    for (size_t i = 0; i < count && i < missions.size(); ++i) {
        // Uses the same test as the first pass, so a mission left out of the total takes no room
        // either: the next one starts where the previous one ended.
        if (missions[i].maxProgress <= 0) continue;
        const float share = pxPerProgress * static_cast<float>(missions[i].maxProgress);
        if (engine::ui::RectTransform* segment = segments[i].Get()) {
            segment->anchoredPosition.x = start;
            // The fill covers only the progress made, while start below moves on by the mission's
            // whole share.
            segment->sizeDelta.x =
                pxPerProgress * static_cast<float>(std::max(missions[i].currentProgress, 0));
        }
        // Advances even when the segment reference is empty, so a missing widget does not shift
        // the missions after it. The new start is also this mission's right end, where its pin
        // belongs.
        start += share;
        if (i < pins.size())
            if (engine::ui::RectTransform* pin = pins[i].Get()) pin->anchoredPosition.x = start;
    }
}

// Relies on the scale that the last Init worked out and does not recompute it, so a list with
// other maxima needs Init first. With a scale of 0 the call goes on after the log: the fills
// shrink to 0, but the labels still show the numbers.
void MissionProgressBar::Refresh(const std::vector<GameMissionData>& missions) {
    if (pxPerProgress == 0.0f) spdlog::error("{}", kNotInitialisedLog);
    for (size_t i = 0; i < segments.size() && i < missions.size(); ++i) {
        const GameMissionData& mission = missions[i];
        if (engine::ui::RectTransform* segment = segments[i].Get()) {
            engine::Ref<engine::ui::RectTransform> ref(segment);
            const float to = pxPerProgress * static_cast<float>(std::max(mission.currentProgress, 0));
            // A tween still running from an earlier refresh would write the same width as the new
            // one. The new tween starts from the width reached so far, so the fill does not jump.
            engine().tweens().KillTarget(segment);
            engine()
                .tweens()
                .Value(segment->sizeDelta.x, to, kRefreshDuration,
                       [ref](float w) {
                           // The segment may be gone before the tween ends, so the reference is
                           // tested at every step.
                           if (ref) ref->sizeDelta.x = w;
                       })
                .SetTarget(segment);
        }
        if (i < labels.size())
            if (engine::ui::Text* label = labels[i].Get())
                label->text =
                    std::to_string(mission.currentProgress) + "/" + std::to_string(mission.maxProgress);
    }
}

// ---- MissionProgressSlider ----

void MissionProgressSlider::VisitFields(engine::FieldVisitor& v) {
    v("slider", slider);
    v("areaLabel", areaLabel);
    v("titleLabel", titleLabel);
    v("animator", animator);
    v("lowCrimeColor", lowCrimeColor);
    v("midCrimeColor", midCrimeColor);
    v("highCrimeColor", highCrimeColor);
    v("areaId", areaId);
    v("currentProgress", currentProgress);
    v("maxProgress", maxProgress);
}

std::string MissionProgressSlider::AreaLabel(std::string_view area) {
    if (area == "area1") return "Village";
    if (area == "area2") return "Town";
    if (area == "area3") return "Fort";
    return std::string(area);
}

void MissionProgressSlider::Init(const std::string& area, float current, float max, bool /*initAtStart*/) {
    areaId = area;
    // Only the lower end is limited; progress above max is stored as given, and
    // IsCROKayForTransition reads this stored value, not the slider's.
    currentProgress = std::max(current, 0.0f);
    maxProgress = max;
    // The animator is only ever switched on here; a later call with lower progress does not switch
    // it off.
    if (engine::Animator* a = animator.Get(); a && currentProgress >= kTransitionProgress)
        a->SetEnabled(true);
    if (engine::ui::Slider* s = slider.Get()) {
        s->minValue = 0.0f;
        s->maxValue = maxProgress;
        engine::Ref<engine::ui::Slider> ref(s);
        engine().tweens().KillTarget(s);
        engine()
            .tweens()
            .Value(s->value(), currentProgress, kTweenDuration,
                   [ref](float value) {
                       // Set without notification, so the slider's change listeners do not run at
                       // each step of the tween.
                       if (ref) ref->SetValueWithoutNotify(value);
                   })
            .SetTarget(s);
    }
    if (engine::ui::Text* label = areaLabel.Get()) label->text = AreaLabel(area);
    if (engine::ui::Text* title = titleLabel.Get()) {
        // Starts as the colour of the lowest band, which is why the last branch below sets only
        // the text.
        engine::Color color = highCrimeColor;
        // The bands are compared with the progress itself, not with its share of maxProgress: 20
        // is still "Low", 20.5 is "Med" and 60 is already "High".
        if (currentProgress >= 60.0f) {
            title->text = "High";
            color = lowCrimeColor;
        } else if (currentProgress > 20.0f) {
            title->text = "Med";
            color = midCrimeColor;
        } else {
            title->text = "Low";
        }
        engine::Ref<engine::ui::Text> ref(title);
        engine().tweens().To([ref] { return ref ? ref->color : engine::Color{}; },
                             [ref](engine::Color c) {
                                 if (ref) ref->color = c;
                             },
                             color, kTweenDuration);
    }
}

}  // namespace tavrin
