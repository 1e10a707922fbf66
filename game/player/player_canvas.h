// PlayerCanvas: the small canvas over the player with the current health, the level and the rising
// level-up text.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine::ui {
class CanvasGroup;
class Text;
}  // namespace engine::ui

namespace tavrin {

class PlayerCanvas : public engine::Component {
    ENGINE_COMPONENT(PlayerCanvas)

  public:
    // Id of both level-up tweens; the game manager kills it on death and respawn.
    static constexpr std::string_view kAnimateUpTweenId = "LevelUpTextAnimateUp";
    static constexpr float kRise = 150.0f;
    static constexpr float kRiseDuration = 1.5f;
    static constexpr float kFadeDelay = 1.0f;
    static constexpr float kFadeDuration = 0.5f;

    // ---- Fields, in declaration order ----
    engine::Ref<engine::ui::Text> playerHealthText;
    engine::Ref<engine::ui::Text> levelTextOnPlayer;
    engine::Ref<engine::ui::CanvasGroup> levelUpCg;
    // The level-up text's local position at start (taken from it when the canvas starts).
    engine::Vector3 startPosLEvelUpAnim;

    void VisitFields(engine::FieldVisitor& v) override;

    void Start() override;
    // Every frame: the active controller's health (no decimals) and the profile's level.
    void Update() override;

    // The level-up text: back to its start, opaque, rises 150 units over 1.5 s and fades out over 0.5 s
    // after 1 s. A running rise is killed first. Only while the game manager has an active controller.
    void AnimateUp();
};

}  // namespace tavrin
