// The gun's shot: bullet, muzzle effect and the hit, all at 25 % of the shooting clip.
#include "game/player/player_weapon_gun.h"

#include <spdlog/spdlog.h>

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene/instantiate.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller.h"

namespace tavrin {

// A shot happens in two stages: Attack stores the targets and starts the clip, and a clip event
// then calls Shoot, which picks its target only at that moment. enemyTargets is the state the two
// share, so an Attack that comes before the event also changes whom the pending shot hits. Without
// a playing clip, Attack calls Shoot directly.
void PlayerWeaponGun::VisitFields(engine::FieldVisitor& v) {
    PlayerWeapon::VisitFields(v);
    v("shootFxTemplate", shootFxTemplate);
    v("spawnTransform", spawnTransform);
    v("shootAc", shootAc);
    v("enemyTargets", enemyTargets);
}

// The list keeps the nearest-first order Attack received, so when the first target is gone the
// next one takes its place; distances are not measured again.
engine::GameObject* PlayerWeaponGun::FirstExistingTarget() const {
    for (const engine::Ref<engine::GameObject>& ref : enemyTargets)
        if (engine::GameObject* target = ref.Get(); target && !target->IsDestroying()) return target;
    return nullptr;
}

void PlayerWeaponGun::Attack(const std::vector<engine::GameObject*>& targets) {
    enemyTargets.clear();
    for (engine::GameObject* target : targets) enemyTargets.emplace_back(target);
    // With an owner that is not a PlayerController, the animator stays null and the shot takes the
    // immediate path below.
    auto* walker = dynamic_cast<PlayerController*>(Owner());
    engine::Animator* animator = walker ? walker->animationPlayer.Get() : nullptr;
    const engine::ClipPtr clip = engine::AnimationLibrary::Global().FindClip(shootAc);
    engine::AnimatorState* state =
        animator && clip ? animator->Play(clip, walker->ActionLayer, kFadeIn, 0.0f) : nullptr;
    if (!state) {
        spdlog::warn("PlayerWeaponGun: no animation player or clip \"{}\"; the shot comes at once", shootAc);
        Shoot();
        return;
    }
    // At this speed a clip of 1 s reaches the event after 0.25 / 2.5 = 0.1 s.
    state->speed = kClipSpeed;
    const engine::Ref<PlayerWeaponGun> self(this);
    state->AddEvent(kShotAt, [self] {
        if (PlayerWeaponGun* gun = self.Get()) gun->Shoot();
    });
    // The end callback holds its own reference and layer number, so the layer still fades out if
    // the weapon is gone by then.
    const engine::Ref<engine::Animator> player(animator);
    const int layer = walker->ActionLayer;
    state->OnEnd([player, layer] {
        if (engine::Animator* a = player.Get()) a->FadeLayerWeight(layer, 0.0f, kFadeOut);
    });
}

void PlayerWeaponGun::Shoot() {
    PlayerControllerBase* owner = Owner();
    if (!owner || owner->IsDestroying()) return;
    engine::GameObject* target = FirstExistingTarget();
    FXManager* fx = FXManager::Instance();
    if (target && fx && !fx->playerGunBullet.empty()) {
        if (engine::GameObject* bullet = engine::Instantiate(scene(), fx->playerGunBullet,
                                                             transform().position(), engine::Quaternion{})) {
            if (Hooks().moveToTransform)
                Hooks().moveToTransform(*bullet, *target, engine::Vector3{0.0f, kBulletHeight, 0.0f},
                                        kBulletSpeed);
            // In 0.5 s at speed 85 the bullet covers at most 42.5 units, then disappears whether
            // or not it arrived.
            bullet->scene().Destroy(bullet, kBulletLifetime);
        }
    }
    SpawnCopy(shootFxTemplate, spawnTransform.Get(), kMuzzleScale, kMuzzleLifetime);
    if (!target) return;

    // The damage lands with the shot, not when the bullet arrives.
    const engine::Ref<engine::GameObject> hit(target);
    HitNpcAndShowDamage(*owner, *target, DamageOfOneHit(*owner, weaponType));
    // The hit may have destroyed the NPC, so the reference is resolved again here, and once more
    // after the knockback.
    if (engine::GameObject* still = hit.Get(); still && Hooks().knockbackNpc) Hooks().knockbackNpc(*still);
    if (engine::GameObject* still = hit.Get(); still && fx && !fx->npcBloodFx.empty())
        fx->SpawnEffect("npcBloodFx", still->transform().position(), {}, nullptr, kBloodLifetime);
}

}  // namespace tavrin
