// One rising hit number of the heads-up display: pops, rises and fades over the screen point of a world
// anchor, then goes back to the canvas manager's pool.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {
class Transform;
}  // namespace engine

namespace engine::ui {
class CanvasGroup;
class Text;
}  // namespace engine::ui

namespace tavrin {

// Put on the root of the floating-text template, next to its CanvasGroup. The root sits on a screen
// canvas; every frame it is placed at its anchor's projected point plus the jitter, the vertical offset
// and the rise, all in canvas units (so the look is the same on every screen size).
class FloatingText : public engine::Component {
    ENGINE_COMPONENT(FloatingText)

  public:
    // Timings and sizes of the animation (seconds of real time; canvas units).
    static constexpr float kPunchDuration = 0.25f;
    static constexpr float kTextPunch = 0.5f;
    static constexpr float kObjectPunch = 0.75f;
    static constexpr float kRise = 75.0f;
    static constexpr float kRiseDuration = 0.33f;
    static constexpr float kFadeDelay = 0.33f;
    static constexpr float kFadeDuration = 0.33f;
    static constexpr float kReleaseDelay = 0.1f;
    // From Show to the return to the pool.
    static constexpr float kLifetime = kFadeDelay + kFadeDuration + kReleaseDelay;
    // The horizontal jitter: 20 to 30 units to the left or to the right, never straight above.
    static constexpr float kJitterMin = 20.0f;
    static constexpr float kJitterMax = 30.0f;

    // ---- Fields, in declaration order ----
    // The face of the number: takes the content and the colour.
    engine::Ref<engine::ui::Text> text;
    // The object whose scale pops (the face with its outline); empty: the face's object.
    engine::Ref<engine::GameObject> label;
    // Further faces drawn in the caller's colour (a faux-bold twin); every other Text under `label`
    // (outline, shadow) takes the content only and keeps its own colour.
    std::vector<engine::Ref<engine::ui::Text>> tintedTexts;

    void VisitFields(engine::FieldVisitor& v) override;

    // Late update (after the frame's moves and tweens, before the layout): follows the anchor.
    void LateUpdate() override;

    // Starts one showing: content and colour, the anchor (its world position is followed while it lives,
    // its last one kept afterwards), the vertical offset and the horizontal jitter; restarts the pop, the
    // rise and the fade from the beginning, killing what ran before.
    void Show(const std::string& content, engine::Transform& anchor, engine::Color colour, float yOffset,
              float jitter);
    // Ends the showing now: the object goes inactive and is free for the next one.
    void Release();

    // Shown and not yet released.
    bool InUse() const;
    // When the current showing started (unscaled seconds), to pick the oldest one when the pool is full.
    double shownAt() const { return shownAt_; }
    // The current rise, 0..kRise.
    float rise() const { return rise_; }
    float jitter() const { return jitter_; }
    float yOffset() const { return yOffset_; }
    engine::Vector3 anchorPosition() const { return anchorPosition_; }
    // The alpha of the root's group (1 without a group).
    float Alpha() const;

    // Where the root goes: the anchor's screen point through the main camera plus (jitter, yOffset +
    // rise) canvas units. False (the text hides) without a camera or when the anchor is behind it.
    bool Place();

  private:
    engine::ui::CanvasGroup* Group() const;
    engine::GameObject& PunchedObject() const;
    // Screen pixels per canvas unit of the canvas the text is on.
    float CanvasScale() const;

    engine::Ref<engine::GameObject> anchor_;
    engine::Vector3 anchorPosition_;
    float yOffset_ = 0.0f;
    float jitter_ = 0.0f;
    float rise_ = 0.0f;
    double shownAt_ = 0.0;
};

}  // namespace tavrin
