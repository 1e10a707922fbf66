// The ship cannon's ball, muzzle effect and delayed hit.
#include "game/player/player_weapon_ship_cannon.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/scene/instantiate.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"

namespace tavrin {

// Attack does all its choosing at once: it takes the first existing target, launches the ball and
// schedules HitLater with that target. The pending hit carries its own reference, so a later
// Attack that refills enemyTargets does not redirect it. The ball is only visual; the damage comes
// from the timer.
void PlayerWeaponShipCannon::VisitFields(engine::FieldVisitor& v) {
    PlayerWeapon::VisitFields(v);
    v("shootFxTemplate", shootFxTemplate);
    v("spawnTransform", spawnTransform);
    v("cannonBallTemplate", cannonBallTemplate);
    v("enemyTargets", enemyTargets);
}

void PlayerWeaponShipCannon::Attack(const std::vector<engine::GameObject*>& targets) {
    enemyTargets.clear();
    for (engine::GameObject* target : targets) enemyTargets.emplace_back(target);
    engine::GameObject* first = nullptr;
    for (const engine::Ref<engine::GameObject>& ref : enemyTargets)
        if (engine::GameObject* t = ref.Get(); t && !t->IsDestroying()) {
            first = t;
            break;
        }
    // Leaving here comes before any effect, so without a target there is neither ball nor muzzle
    // flash.
    if (!first) return;

    if (!cannonBallTemplate.empty())
        if (engine::GameObject* ball = engine::Instantiate(scene(), cannonBallTemplate,
                                                           transform().position(), engine::Quaternion{})) {
            // At speed 85 the ball covers about 29.75 units in the 0.35 s before the hit, so at
            // longer range the damage number appears before the ball arrives.
            if (Hooks().moveToTransform)
                Hooks().moveToTransform(*ball, *first, engine::Vector3{0.0f, kBallHeight, 0.0f}, kBallSpeed);
            ball->scene().Destroy(ball, kBallLifetime);
        }
    SpawnCopy(shootFxTemplate, spawnTransform.Get(), kMuzzleScale, kMuzzleLifetime);

    // References rather than raw pointers, since weapon and target can both disappear during the
    // delay.
    const engine::Ref<PlayerWeaponShipCannon> self(this);
    const engine::Ref<engine::GameObject> target(first);
    // Bound to this weapon's object: a sunk or replaced ship cancels the hit.
    engine()
        .tweens()
        .DelayedCall(kHitDelay,
                     [self, target] {
                         if (PlayerWeaponShipCannon* cannon = self.Get()) cannon->HitLater(target);
                     })
        .SetTarget(engine::Ref<engine::Object>(&gameObject()));
}

void PlayerWeaponShipCannon::HitLater(engine::Ref<engine::GameObject> target) {
    engine::GameObject* victim = target.Get();
    PlayerControllerBase* owner = Owner();
    // Everything is checked again because the delay lies between choosing the victim and this
    // call.
    if (!victim || victim->IsDestroying() || !owner || owner->IsDestroying()) return;
    // The effect comes before the damage, while the victim's position can still be read; the hit
    // itself may destroy it.
    if (FXManager* fx = FXManager::Instance(); fx && !fx->onShipHitFX.empty()) {
        if (engine::GameObject* effect = fx->SpawnEffect(
                "onShipHitFX", victim->transform().position() + engine::Vector3{0, kHitEffectHeight, 0}))
            effect->transform().SetLocalScale({kHitEffectScale, kHitEffectScale, kHitEffectScale});
    }
    // Damage is worked out at impact, not when the ball was fired.
    HitNpcAndShowDamage(*owner, *victim, DamageOfOneHit(*owner, weaponType));
}

}  // namespace tavrin
