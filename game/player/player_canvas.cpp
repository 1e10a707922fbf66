// The overhead canvas: health and level texts, and the rising level-up text.
#include "game/player/player_canvas.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/text/format.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "game/core/tavrin_game_manager.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// Keeps the overhead texts current and plays the level-up animation. Each frame it polls the
// active controller's health and the profile's level, so nothing has to notify it of a change. The
// animation is started from outside through AnimateUp and relies on the rest position that Start
// captured, so Start has to run first.
void PlayerCanvas::VisitFields(engine::FieldVisitor& v) {
    v("playerHealthText", playerHealthText);
    v("levelTextOnPlayer", levelTextOnPlayer);
    v("levelUpCg", levelUpCg);
    v("startPosLEvelUpAnim", startPosLEvelUpAnim);
}

void PlayerCanvas::Start() {
    if (const engine::ui::CanvasGroup* group = levelUpCg.Get())
        startPosLEvelUpAnim = group->transform().localPosition();
}

void PlayerCanvas::Update() {
    const TavrinGameManager* gm = TavrinGameManager::Instance();
    const PlayerControllerBase* pc = gm ? gm->pcBase.Get() : nullptr;
    // With no active controller or no health component, the text keeps what it last showed.
    if (pc) {
        if (const PlayerHealth* health = FindPlayerHealth(*pc)) {
            if (engine::ui::Text* text = playerHealthText.Get())
                text->text = engine::text::FormatFixed(health->currentHealth, 0);
        }
    }
    if (const PlayerProfile* profile = PlayerProfile::Instance(); profile && profile->currentLevel) {
        if (engine::ui::Text* text = levelTextOnPlayer.Get())
            text->text = std::to_string(profile->currentLevel->level);
    }
}

void PlayerCanvas::AnimateUp() {
    const TavrinGameManager* gm = TavrinGameManager::Instance();
    if (!gm || !gm->pcBase.Get()) return;
    engine::ui::CanvasGroup* group = levelUpCg.Get();
    if (!group) return;
    engine::TweenScheduler& tweens = engine().tweens();
    // A second level-up while the first still rises starts over instead of fighting it.
    tweens.Kill(std::string(kAnimateUpTweenId));
    engine::Transform& t = group->transform();
    t.SetLocalPosition(startPosLEvelUpAnim);
    group->alpha = 1.0f;
    // The move is relative, so it adds 150 to the position restored just above; without that
    // reset, repeated level-ups would climb ever higher. The fade waits 1 s and lasts 0.5 s, so
    // both tweens end together at 1.5 s.
    tweens.LocalMove(t, {0.0f, kRise, 0.0f}, kRiseDuration)
        .SetRelative(true)
        .SetId(std::string(kAnimateUpTweenId));
    // The fade callbacks run on later frames, when the group may be gone, so they hold a checked
    // reference instead of the raw pointer.
    const engine::Ref<engine::ui::CanvasGroup> ref(group);
    tweens
        .Fade(
            engine::Ref<engine::Object>(&group->gameObject()), [ref] { return ref ? ref->alpha : 0.0f; },
            [ref](float a) {
                if (engine::ui::CanvasGroup* g = ref.Get()) g->alpha = a;
            },
            0.0f, kFadeDuration)
        .SetDelay(kFadeDelay)
        .SetId(std::string(kAnimateUpTweenId));
}

}  // namespace tavrin
