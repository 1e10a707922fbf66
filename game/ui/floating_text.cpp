// The floating hit number: its animation and its placement over the anchor.
#include "game/ui/floating_text.h"

#include "engine/core/ease.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/graphics/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace tavrin {

// Runs one showing of a number, from Show to Release. Show clears what an earlier showing left,
// then starts the pop, the rise, the fade and a timed release. The rise tween only stores rise_;
// Place, called once by Show and then from LateUpdate, turns anchor, offset, jitter and rise into
// a screen position. Release deactivates the object instead of destroying it, and InUse reads that
// flag, so the same object can be shown again.
void FloatingText::VisitFields(engine::FieldVisitor& v) {
    v("text", text);
    v("label", label);
    v("tintedTexts", tintedTexts);
}

engine::ui::CanvasGroup* FloatingText::Group() const {
    return gameObject().GetComponent<engine::ui::CanvasGroup>();
}

engine::GameObject& FloatingText::PunchedObject() const {
    if (engine::GameObject* own = label.Get()) return *own;
    if (engine::ui::Text* face = text.Get()) return face->gameObject();
    return gameObject();
}

float FloatingText::Alpha() const {
    const engine::ui::CanvasGroup* group = Group();
    return group ? group->alpha : 1.0f;
}

bool FloatingText::InUse() const {
    return gameObject().activeSelf() && !gameObject().IsDestroying();
}

float FloatingText::CanvasScale() const {
    const engine::GameObject* parent = gameObject().parent();
    const engine::ui::Canvas* canvas = parent ? parent->GetComponentInParent<engine::ui::Canvas>() : nullptr;
    if (!canvas || canvas->renderMode != engine::ui::RenderMode::ScreenSpaceOverlay) return 1.0f;
    return canvas->ScaleFactor();
}

void FloatingText::Show(const std::string& content, engine::Transform& anchor, engine::Color colour,
                        float yOffset, float jitter) {
    engine::TweenScheduler& tweens = engine().tweens();
    // A recycled text drops its previous showing entirely (its release call included).
    tweens.KillTarget(this);
    tweens.KillTarget(&gameObject());
    engine::GameObject& punched = PunchedObject();
    tweens.KillTarget(&punched);

    anchor_ = engine::Ref<engine::GameObject>(&anchor.gameObject());
    anchorPosition_ = anchor.position();
    yOffset_ = yOffset;
    jitter_ = jitter;
    // Reset before Place runs below, so the first position does not include the previous showing's
    // rise.
    rise_ = 0.0f;
    shownAt_ = engine().time().unscaledTime;

    std::vector<engine::ui::Text*> labels;
    punched.GetComponentsInChildren(labels, true);
    for (engine::ui::Text* each : labels) each->text = content;
    // The face need not sit under the punched object, where the search above would miss it, so it
    // gets its content here too.
    if (engine::ui::Text* face = text.Get()) {
        face->text = content;
        face->color = colour;
    }
    for (const engine::Ref<engine::ui::Text>& twin : tintedTexts)
        if (engine::ui::Text* t = twin.Get()) t->color = colour;

    gameObject().SetActive(true);
    // Place may have left this object inactive when the last anchor went out of view; the Place
    // call below hides it again if needed.
    punched.SetActive(true);
    // A punch killed halfway can leave a scale off its rest value, and the new punches should
    // start from 1.
    transform().SetLocalScale({1, 1, 1});
    punched.transform().SetLocalScale({1, 1, 1});
    engine::ui::CanvasGroup* group = Group();
    if (group) group->alpha = 1.0f;
    Place();

    // Pop: both scales kick out once and settle back, no wobble.
    tweens.PunchScale(punched.transform(), {kTextPunch, kTextPunch, 0.0f}, kPunchDuration, 0, 0.0f)
        .SetEase(engine::Ease::InOutSine);
    tweens.PunchScale(transform(), {kObjectPunch, kObjectPunch, 0.0f}, kPunchDuration, 0, 0.0f)
        .SetEase(engine::Ease::InOutSine);
    // Rise: relative to the followed anchor point, so it rises on screen while the camera moves.
    const engine::Ref<FloatingText> self(this);
    tweens
        .Value(0.0f, kRise, kRiseDuration,
               [self](float value) {
                   if (FloatingText* me = self.Get()) me->rise_ = value;
               })
        .SetTarget(engine::Ref<engine::Object>(this));
    // Fade, then back to the pool.
    if (group) {
        const engine::Ref<engine::ui::CanvasGroup> groupRef(group);
        // The fade runs from 0.33 s to 0.66 s and the release follows at 0.76 s. Without a group
        // there is no fade, and the text stays until the release.
        tweens
            .Fade(
                engine::Ref<engine::Object>(this), [groupRef] { return groupRef ? groupRef->alpha : 0.0f; },
                [groupRef](float a) {
                    if (engine::ui::CanvasGroup* g = groupRef.Get()) g->alpha = a;
                },
                0.0f, kFadeDuration)
            .SetDelay(kFadeDelay);
    }
    tweens
        .DelayedCall(kLifetime,
                     [self] {
                         if (FloatingText* me = self.Get()) me->Release();
                     })
        .SetTarget(engine::Ref<engine::Object>(this));
}

void FloatingText::Release() {
    engine::TweenScheduler& tweens = engine().tweens();
    // An early release also drops the pending delayed call, which would otherwise cut short a
    // later showing of this object.
    tweens.KillTarget(this);
    tweens.KillTarget(&gameObject());
    tweens.KillTarget(&PunchedObject());
    anchor_ = {};
    if (!gameObject().IsDestroying()) gameObject().SetActive(false);
}

bool FloatingText::Place() {
    // Once the anchor is gone or being destroyed, the last stored position stays in use, so the
    // number finishes where its target was.
    if (const engine::GameObject* anchor = anchor_.Get(); anchor && !anchor->IsDestroying())
        anchorPosition_ = anchor->transform().position();
    const engine::Camera* camera = engine::Camera::Main(engine());
    engine::GameObject& punched = PunchedObject();
    const engine::Vector3 screen = camera ? camera->WorldToScreenPoint(anchorPosition_) : engine::Vector3{};
    const bool visible = camera && screen.z > 0.0f;
    // Only the inner object is hidden. The root stays active so that LateUpdate keeps running and
    // can show the number again, and so that InUse still holds. When both are the same object, it
    // is left active and merely not moved.
    if (&punched != &gameObject() && punched.activeSelf() != visible) punched.SetActive(visible);
    if (!visible) return false;
    const float scale = CanvasScale();
    // With a scale of 2, a screen point of (500, 300), jitter 25, yOffset 40 and rise 75 give
    // (550, 530).
    transform().SetPosition({screen.x + jitter_ * scale, screen.y + (yOffset_ + rise_) * scale, 0.0f});
    return true;
}

void FloatingText::LateUpdate() {
    Place();
}

}  // namespace tavrin
