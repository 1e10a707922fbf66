// The sword swing and its hit.
#include "game/player/player_weapon_sword.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "game/carry/infront_of_player_trigger.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller.h"

namespace tavrin {

void PlayerWeaponSword::Attack(const std::vector<engine::GameObject*>&) {
    auto* walker = dynamic_cast<PlayerController*>(Owner());
    if (!walker) return;
    // The hit belongs to the trigger of the swing's start, even if the weapon changes mid-swing.
    const engine::Ref<InfrontOfPlayerTrigger> trigger(
        dynamic_cast<InfrontOfPlayerTrigger*>(walker->frontTrigger.Get()));
    engine::Animator* animator = walker->animationPlayer.Get();
    const engine::ClipPtr clip = engine::AnimationLibrary::Global().FindClip(walker->interactAC);
    engine::AnimatorState* state =
        animator && clip ? animator->Play(clip, walker->ActionLayer, kFadeIn, 0.0f) : nullptr;
    if (!state) {
        spdlog::warn("PlayerWeaponSword: no animation player or clip \"{}\"; the swing hits at once",
                     walker->interactAC);
        Hit(trigger.Get());
        return;
    }
    state->speed = kClipSpeed;
    const engine::Ref<PlayerWeaponSword> self(this);
    state->AddEvent(kHitAt, [self, trigger] {
        if (PlayerWeaponSword* sword = self.Get()) sword->Hit(trigger.Get());
    });
    const engine::Ref<engine::Animator> player(animator);
    const int layer = walker->ActionLayer;
    state->OnEnd([player, layer] {
        if (engine::Animator* a = player.Get()) a->FadeLayerWeight(layer, 0.0f, kFadeOut);
    });
}

void PlayerWeaponSword::Hit(InfrontOfPlayerTrigger* trigger) {
    PlayerControllerBase* owner = Owner();
    // The swing may end after the player died or was replaced.
    if (!owner || owner->IsDestroying()) return;
    if (trigger) {
        // A hit can kill, and a dying NPC takes itself off the list: work on a copy.
        const std::vector<engine::Ref<engine::GameObject>> npcs = trigger->NpcObjects();
        for (const engine::Ref<engine::GameObject>& ref : npcs) {
            engine::GameObject* npc = ref.Get();
            if (!npc || npc->IsDestroying()) continue;
            const float damage = DamageOfOneHit(*owner, weaponType);
            HitNpcAndShowDamage(*owner, *npc, damage);
            if (engine::GameObject* still = ref.Get(); still && Hooks().knockbackNpc)
                Hooks().knockbackNpc(*still);
        }
    }
    if (Hooks().rigidVibrate) Hooks().rigidVibrate();
    if (FXManager* fx = FXManager::Instance()) fx->PlaySwordSound(FXManager::kPlayerSwordVolume);
}

}  // namespace tavrin
