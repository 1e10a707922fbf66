// Area missions: the per-area mission records, the segmented bar that shows their progress side by
// side, and the slider of the area's overall progress with its crime-level title.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class Animator;
}
namespace engine::ui {
class RectTransform;
class Slider;
class Text;
}  // namespace engine::ui

namespace tavrin {

struct GameMissionData {
    std::string missionId;
    int32_t currentProgress = 0;
    int32_t maxProgress = 0;

    void Fields(engine::FieldVisitor& v) {
        v("missionId", missionId);
        v("currentProgress", currentProgress);
        v("maxProgress", maxProgress);
    }
};

struct AreaMissionData {
    std::string areaId;
    std::vector<GameMissionData> missionData;

    void Fields(engine::FieldVisitor& v) {
        v("areaId", areaId);
        v("missionData", missionData);
    }
};

// One bar split into a segment per mission, each as wide as its share of the missions' total.
class MissionProgressBar : public engine::Component {
    ENGINE_COMPONENT(MissionProgressBar)

  public:
    static constexpr std::string_view kNotInitialisedLog =
        "pxPerProgress == 0f. Init() not executed or component misconfigured!";
    static constexpr float kRefreshDuration = 0.25f;  // real time

    // ---- Fields, in declaration order ----
    int32_t maxSliders = 3;
    float maxSlidersWidth = 600.0f;
    // The bar whose width is shared out; empty: maxSlidersWidth.
    engine::Ref<engine::ui::RectTransform> bar;
    // Per segment, in order: its fill, its end pin and its label.
    std::vector<engine::Ref<engine::ui::RectTransform>> segments;
    std::vector<engine::Ref<engine::ui::RectTransform>> pins;
    std::vector<engine::Ref<engine::ui::Text>> labels;
    int32_t totalProgress = 0;
    float pxPerProgress = 0.0f;

    void VisitFields(engine::FieldVisitor& v) override;

    // Binds segment i to mission i (segments without a mission, or whose mission has no maximum, are
    // hidden) and lays them out left to right. With no progress to share out pxPerProgress stays 0.
    void Init(const std::vector<GameMissionData>& missions);
    // Tweens every segment to its mission's progress and sets its label "current/max".
    void Refresh(const std::vector<GameMissionData>& missions);

  private:
    float BarWidth() const;
};

// The area's overall progress: a slider, the area's name, and the crime level as a coloured title.
class MissionProgressSlider : public engine::Component {
    ENGINE_COMPONENT(MissionProgressSlider)

  public:
    static constexpr float kTweenDuration = 0.5f;  // real time
    static constexpr float kTransitionProgress = 100.0f;

    // ---- Fields, in declaration order ----
    engine::Ref<engine::ui::Slider> slider;
    engine::Ref<engine::ui::Text> areaLabel;
    engine::Ref<engine::ui::Text> titleLabel;
    engine::Ref<engine::Animator> animator;
    engine::Color lowCrimeColor{0.24f, 0.86f, 0.52f, 1.0f};
    engine::Color midCrimeColor{1.0f, 0.78f, 0.24f, 1.0f};
    engine::Color highCrimeColor{1.0f, 0.35f, 0.37f, 1.0f};
    std::string areaId;
    float currentProgress = 0.0f;
    float maxProgress = 100.0f;

    void VisitFields(engine::FieldVisitor& v) override;

    void Init(const std::string& area, float current, float max, bool initAtStart);
    // The area may be left for the next one.
    bool IsCROKayForTransition() const { return currentProgress >= kTransitionProgress; }
    // "Village", "Town", "Fort" for "area1" to "area3", else the id itself.
    static std::string AreaLabel(std::string_view area);
};

}  // namespace tavrin
