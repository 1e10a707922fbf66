// NPCBase: shared character mechanics.
#include "game/characters/npc_base.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/instantiate.h"
#include "engine/text/random.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "game/characters/enemy_npc.h"
#include "game/characters/npc_base_parts.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_weapon.h"

namespace tavrin {

namespace {
// Plain counter shared by all characters; each constructed NPCBase takes the next value and keeps
// it for life, so Kill(instanceId_) reaches the calls of that character alone.
int nextInstanceId = 1'000'000;  // above the game's literal tween ids (777 ...)

// Lengths below 0.00001 give the zero vector instead of a division by almost nothing. Callers
// therefore have to accept a zero direction: FaceTarget then leaves the rotation alone, and
// BroadsideYaw returns 0.
engine::Vector3 SafeNormalized(engine::Vector3 v) {
    const float len = v.Magnitude();
    return len < 0.00001f ? engine::Vector3{} : v / len;
}
}  // namespace

// The delayed call is targeted at the object itself, not at the character that spawned it. A
// shooter's OnDestroy therefore does not cancel the removal, and its bullets still disappear after
// it is gone.
void DestroyAfterRealTime(engine::GameObject* object, float seconds) {
    auto* e = engine::Engine::Current();
    if (!object || !e) return;
    engine::Ref<engine::GameObject> ref(object);
    e->tweens()
        .DelayedCall(seconds,
                     [ref] {
                         if (auto* o = ref.Get()) o->scene().Destroy(o);
                     })
        .SetTarget(object);
}

// The function-local static is built on the first call, so a subsystem can plug in at any point of
// start-up. All characters share this one set, and callers change it through the returned
// reference.
NPCHooks& NPCBase::Hooks() {
    static NPCHooks hooks;
    return hooks;
}

std::string NPCBase::DamageText(float damage) {
    // One rule for every hit number, the player's and the characters'.
    return tavrin::DamageText(damage);
}

NPCBase::NPCBase() : instanceId_(nextInstanceId++) {}
NPCBase::~NPCBase() = default;

// The strings are the names a visitor knows the fields by, so renaming one breaks the match with
// data stored under the old name. The private instanceId_ and greyed_ are not visited.
void NPCBase::VisitFields(engine::FieldVisitor& v) {
    v("npcTeam", npcTeam);
    v("npcType", npcType);
    v("npcAttackType", npcAttackType);
    v("npcState", npcState);
    v("infrontOfNpcTrigger", infrontOfNpcTrigger);
    v("canBeInteractedWith", canBeInteractedWith);
    v("chasedObject", chasedObject);
    v("meshRenderers", meshRenderers);
    v("skinnedMeshRenderers", skinnedMeshRenderers);
    v("agentChaseSpeed", agentChaseSpeed);
    v("defaultMoveSpeed", defaultMoveSpeed);
    v("defaultAcceleration", defaultAcceleration);
    v("timeUntilNextSpecialAttack", timeUntilNextSpecialAttack);
    v("damageToDeal", damageToDeal);
    v("bulletSpeed", bulletSpeed);
    v("bulletCount", bulletCount);
    v("npcMeshes", npcMeshes);
    v("activeNPCMeshIndex", activeNPCMeshIndex);
    v("mainRb", mainRb);
    v("ragdollRbs", ragdollRbs);
    v("moveTrigger", moveTrigger);
    v("agent", agent);
    v("health", health);
    v("maxHealth", maxHealth);
    v("isAlive", isAlive);
    v("isMoving", isMoving);
    v("npcCanvas", npcCanvas);
    v("xpToGiveOnKilled", xpToGiveOnKilled);
}

// Returns null for any index outside the list: with three variants, -1 and 3 both give null. The
// pointer goes straight into npcMeshes, so it must not be kept across a change to that vector.
NPCMesh* NPCBase::activeNPCMesh() {
    if (activeNPCMeshIndex < 0 || activeNPCMeshIndex >= static_cast<int32_t>(npcMeshes.size()))
        return nullptr;
    return &npcMeshes[static_cast<size_t>(activeNPCMeshIndex)];
}
const NPCMesh* NPCBase::activeNPCMesh() const {
    // Casting const away is sound only while the non-const overload does nothing but read.
    return const_cast<NPCBase*>(this)->activeNPCMesh();
}

PlayerControllerBase* NPCBase::PlayerBase() {
    auto* gm = TavrinGameManager::Instance();
    // Null either when there is no game manager or when it holds no controller at the moment.
    // Delayed callbacks ask again rather than keep an earlier result, since the answer can change
    // in between.
    return gm ? gm->pcBase.Get() : nullptr;
}

void NPCBase::After(float seconds, std::function<void()> fn) {
    // Setting the target to this is what lets callbacks capture a raw this: OnDestroy kills them
    // by that target. A callback started any other way needs a Ref to the character.
    engine().tweens().DelayedCall(seconds, std::move(fn)).SetTarget(this);
}

void NPCBase::AfterWithId(float seconds, std::function<void()> fn) {
    engine().tweens().DelayedCall(seconds, std::move(fn)).SetId(instanceId_).SetTarget(this);
}

void NPCBase::ShowFloatingText(const std::string& text, engine::Transform* at, engine::Color color) {
    if (auto& fn = Hooks().createFloatingText) fn(text, at, color, 20.0f);
}

// ---- Lifecycle ----

void NPCBase::Awake() {
    // All variants end up switched off, each with its front trigger disabled, so the one that is
    // chosen has to be activated after Awake has run.
    for (auto& mesh : npcMeshes) {
        if (auto* parent = mesh.meshParent.Get()) {
            if (auto* trigger = parent->GetComponentInChildren<InfrontOfNPCTrigger>(true))
                trigger->SetEnabled(false);
            parent->SetActive(false);
        }
    }
    if (auto* a = agent.Get()) {
        a->speed = defaultMoveSpeed;
        a->acceleration = defaultAcceleration;
    }
    timeUntilNextSpecialAttack = kSpecialAttackClockStart;
}

// mainRb must be set before this runs, otherwise the main body lands in ragdollRbs and Ragdollify
// lets it fall with the limbs. Bodies are appended without clearing the list, so call this once
// per character.
void NPCBase::InitBase() {
    if (npcType != NPCType::Humanoid) return;
    std::vector<engine::Rigidbody*> bodies;
    gameObject().GetComponentsInChildren(bodies, true);
    for (auto* body : bodies)
        if (body != mainRb.Get()) ragdollRbs.emplace_back(body);
}

void NPCBase::OnDie() {
    ChangeToGrey();
}

void NPCBase::Update() {
    // TakeDamage does not react to death itself; it is noticed here, on the next frame. OnDie then
    // runs again on every frame while health stays at or below zero, so overrides must tolerate
    // repeated calls.
    if (health <= 0.0f) {
        OnDie();
        return;
    }
    // Undoes any local offset the variant has picked up, keeping the visible body on the
    // character's own position. A dead character returns above and is no longer pinned.
    if (auto* mesh = activeNPCMesh())
        if (auto* parent = mesh->meshParent.Get()) parent->transform().SetLocalPosition({});
}

void NPCBase::OnDestroy() {
    auto& tweens = engine().tweens();
    // Ends everything scheduled through After and AfterWithId, whose callbacks hold a raw this.
    // The next lines do the same for tweens targeted at the transform and for those carrying the
    // instance id.
    tweens.KillTarget(static_cast<const engine::Object*>(this));
    tweens.KillTarget(transform());
    tweens.Kill(instanceId_);
    CancelInvoke();
}

// ---- Health ----

void NPCBase::TakeDamage(float damage) {
    // Health is not clamped and may go below zero; the death check uses <= 0, so an overshoot
    // still counts as death.
    health -= damage;
    RefreshHpBar();
}

void NPCBase::RefreshHpBar() {
    auto* canvas = npcCanvas.Get();
    if (!canvas) return;
    // The slider takes a fraction: 30 of 120 health sets 0.25. A maxHealth of zero gives an empty
    // bar instead of a division by zero.
    if (auto* slider = canvas->healthSlider.Get())
        slider->SetValue(maxHealth > 0.0f ? health / maxHealth : 0.0f);
    if (auto* group = canvas->canvasGroup.Get()) group->alpha = 1.0f;
}

// Clearing the target also ends the aggressive state. Setting one only stores it; the chase itself
// starts with StartChasing.
void NPCBase::SetChasedObject(engine::GameObject* toSet) {
    chasedObject = toSet;
    if (!toSet) npcState = NPCState::NonAgressive;
}

// ---- Chasing ----

void NPCBase::StartChasing() {
    auto* a = agent.Get();
    if (!a) return;
    // A ranged character that is already chasing keeps its current chase untouched. After a shot
    // its state is IsAttacking, so the call passes and puts it back to Chasing.
    if (npcAttackType == NPCAttackType::Ranged && npcState == NPCState::Chasing) return;
    npcState = NPCState::Chasing;
    // Only an enabled agent standing on the nav mesh is released. The state, distances and speed
    // are set regardless, so they are in place once the agent can move.
    if (a->isOnNavMesh() && a->enabled()) a->isStopped = false;
    if (auto* canvas = npcCanvas.Get()) {
        if (auto* mark = canvas->exlamationMarkCanvasGroup.Get()) {
            // The mark fades in over 0.2 s, holds for 0.5 s and fades out over 0.2 s, about 0.9 s
            // in all. The callbacks hold only a Ref to the canvas group and no this, so they do
            // nothing once the group is gone.
            engine::Ref<engine::ui::CanvasGroup> markRef(mark);
            auto& tweens = engine().tweens();
            tweens
                .Fade(
                    markRef, [markRef] { return markRef ? markRef->alpha : 0.0f; },
                    [markRef](float value) {
                        if (markRef) markRef->alpha = value;
                    },
                    1.0f, 0.2f)
                .OnComplete([markRef] {
                    auto* e = engine::Engine::Current();
                    if (!e || !markRef) return;
                    e->tweens()
                        .Fade(
                            markRef, [markRef] { return markRef ? markRef->alpha : 0.0f; },
                            [markRef](float value) {
                                if (markRef) markRef->alpha = value;
                            },
                            0.0f, 0.2f)
                        .SetDelay(0.5f);
                });
        }
    }
    // Chasing uses the variant's own stopping distance and radius. Without an active variant the
    // agent keeps the values it had.
    if (const auto* mesh = activeNPCMesh()) {
        a->stoppingDistance = mesh->chasePlayerAgentStoppingDistance;
        a->radius = mesh->chaseAgentRadius;
    }
    a->speed = agentChaseSpeed;
}

// ---- Attack cycles ----

float NPCBase::ClipLength(engine::Animator* animationPlayer, const std::string& clip) {
    // A missing animator, an empty or unknown name and a zero length all fall through to the
    // default. Attack timers built on the result are thus never zero, and the cycle runs on
    // without an animation.
    if (animationPlayer && !clip.empty())
        if (auto* state = animationPlayer->FindState(clip))
            if (state->length() > 0.0f) return state->length();
    return kDefaultClipLength;
}

void NPCBase::PlayClip(engine::Animator* animationPlayer, int layer, const std::string& clip, float speed) {
    if (!animationPlayer || clip.empty()) return;
    if (animationPlayer->FindState(clip, layer)) {
        if (auto* state = animationPlayer->CrossFade(clip, 0.1f, layer, 0.0f)) state->speed = speed;
        return;
    }
    // A controller that enters its action by a trigger of that name (the humanoid's "Attack" swings the
    // sword on its action layer): pull the trigger, with the states it leads to at the cycle's speed.
    if (!animationPlayer->HasParameter(clip)) return;
    // Looks through all layers, not just the requested one, because the trigger may lead to a
    // state elsewhere. Transitions without a named target are skipped, having no state whose speed
    // could be set.
    if (const auto& controller = animationPlayer->controller()) {
        for (size_t l = 0; l < controller->layers.size(); ++l)
            for (const auto& t : controller->layers[l].transitions) {
                if (t.to.empty()) continue;
                const bool byTrigger = std::any_of(t.conditions.begin(), t.conditions.end(),
                                                   [&](const auto& c) { return c.parameter == clip; });
                if (!byTrigger) continue;
                if (auto* state = animationPlayer->FindState(t.to, static_cast<int>(l))) state->speed = speed;
            }
    }
    // Pulled last, so the states it leads to already have their speed when they are entered.
    animationPlayer->SetTrigger(clip);
}

void NPCBase::ReturnToController(engine::Animator* animationPlayer, int layer,
                                 const std::string& controller) {
    if (!animationPlayer) return;
    // An unknown or empty controller state skips only the Play; the layer weight is still brought
    // back to 1.
    if (!controller.empty() && animationPlayer->FindState(controller, layer))
        animationPlayer->Play(controller, layer);
    animationPlayer->FadeLayerWeight(layer, 1.0f, 0.1f);
}

void NPCBase::MeleeAttack(engine::Animator* animationPlayer, int baseLayer, const std::string& meleeAttackAc,
                          const std::string& controller) {
    PlayClip(animationPlayer, baseLayer, meleeAttackAc, kMeleePlaybackSpeed);
    // Playing faster shortens the cycle. A 1 s clip at 1.75 lasts about 0.57 s: DoDamage comes at
    // about 0.14 s, the return to locomotion at 0.57 s and DoWeContinueChasing at about 1.07 s.
    // Unlike the ranged attacks, this one leaves npcState and the facing to the caller.
    const float length = ClipLength(animationPlayer, meleeAttackAc) / kMeleePlaybackSpeed;
    // The animator may be destroyed before the character is, so the delayed return holds a Ref;
    // ReturnToController accepts the resulting null.
    engine::Ref<engine::Animator> anim(animationPlayer);
    After(length * kMeleeHitMoment, [this] { DoDamage(); });
    After(length, [this, anim, baseLayer, controller] {
        ReturnToController(anim.Get(), baseLayer, controller);
        After(0.5f, [this] { DoWeContinueChasing(); });
    });
}

void NPCBase::RangedAttack(engine::Animator* animationPlayer, int baseLayer,
                           const std::string& rangedAttackAc, const std::string& controller,
                           const std::string& bulletTemplate) {
    npcState = NPCState::IsAttacking;
    FaceTarget(chasedObject.Get());
    PlayClip(animationPlayer, baseLayer, rangedAttackAc, kRangedPlaybackSpeed);
    engine::Ref<engine::Animator> anim(animationPlayer);
    After(ClipLength(animationPlayer, rangedAttackAc) / kRangedPlaybackSpeed,
          [anim, baseLayer, controller] { ReturnToController(anim.Get(), baseLayer, controller); });
    const engine::Vector3 at = transform().position();
    // The projectile is optional. DoDamage below runs on its own 0.1 s timer, whether or not a
    // bullet was created or has reached the target.
    if (!bulletTemplate.empty()) {
        if (auto* bullet = engine::Instantiate(scene(), bulletTemplate, at)) {
            auto* mover = bullet->AddComponent<MoveToTransform>();
            mover->targetToMoveTo = chasedObject;
            mover->offset = {0, 4, 0};
            DestroyAfterRealTime(bullet, 1.0f);
        }
    }
    if (auto* fx = FXManager::Instance()) fx->SpawnEffect("npcHit", at, {}, nullptr, 1.0f);
    After(0.1f, [this] { DoDamage(); });
    After(2.0f, [this] { DoWeContinueChasing(); });
}

void NPCBase::RangedAttackWide(engine::Animator* animationPlayer, int baseLayer,
                               const std::string& rangedAttackAc, const std::string& controller,
                               const std::string& bulletTemplate) {
    npcState = NPCState::IsAttacking;
    FaceTarget(chasedObject.Get());
    PlayClip(animationPlayer, baseLayer, rangedAttackAc, kRangedPlaybackSpeed);
    engine::Ref<engine::Animator> anim(animationPlayer);
    After(ClipLength(animationPlayer, rangedAttackAc) / kRangedPlaybackSpeed,
          [anim, baseLayer, controller] { ReturnToController(anim.Get(), baseLayer, controller); });
    // The aim is taken 0.2 s after the attack starts, from the player's collider at that time. The
    // follow-up at 2 s is scheduled separately, so a skipped volley does not stall the cycle.
    After(0.2f, [this, bulletTemplate] {
        auto* pc = PlayerBase();
        auto* aim = pc ? pc->shootAtThisCollider.Get() : nullptr;
        if (!aim) {
            spdlog::warn("{}: volley skipped, no player collider to aim at", gameObject().name());
            return;
        }
        for (int32_t i = 0; i < bulletCount; ++i) {
            const engine::Vector3 origin = transform().position() + engine::Vector3{0, 1, 0};
            auto* bullet = engine::Instantiate(scene(), bulletTemplate, origin);
            if (!bullet) return;
            auto* contact = bullet->GetComponent<DamagePlayerOnContact>();
            if (!contact) {
                spdlog::warn("{}: bullet template '{}' has no DamagePlayerOnContact", gameObject().name(),
                             bulletTemplate);
                // Destroyed by hand because the removal timer is only set further down. The volley
                // ends here, since further bullets would come from the same template.
                scene().Destroy(bullet);
                return;
            }
            auto* mover = bullet->AddComponent<MoveToTransform>();
            mover->useTransform = false;
            mover->continueAddingToZ = true;
            mover->speed = bulletSpeed;
            // Each bullet draws its own point within the collider's bounds, which is what spreads
            // the volley.
            const engine::Vector3 target = GetRandomPoint(*aim);
            bullet->transform().SetRotation(GetAngleBetweenMeAndEnemy(target));
            contact->dmg = damageToDeal;
            DestroyAfterRealTime(bullet, 4.0f);
        }
    });
    After(2.0f, [this] { DoWeContinueChasing(); });
}

float NPCBase::BroadsideYaw(engine::Vector3 d) {
    d = SafeNormalized(d);
    // With the target level at d = (0.707, 0, 0.707), y is -0.5 and x is 0.5, so atan2 gives -45
    // and the result is 315, a heading at right angles to the target. A target along +x or -x
    // gives 0.
    const float y = -(1.0f - d.y) * d.x * d.z;
    const float x = d.y * (d.x * d.x + d.z * d.z) + (1.0f - d.y) * d.x * d.x;
    // Both terms vanish for a target along the z axis, straight above or below, or at the same
    // position. No heading follows from those, so 0 is returned.
    if (std::fabs(y) < 1e-9f && std::fabs(x) < 1e-9f) return 0.0f;
    float yaw = std::atan2(y, x) * 57.29577951308232f;
    if (yaw < 0.0f) yaw += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which is brought back to 0 to
    // keep the result below 360.
    if (yaw >= 360.0f) yaw -= 360.0f;
    return yaw;
}

// Timeline: the ship turns for 0.75 s, fires at 1 s, the ball lands at 2 s and DoWeContinueChasing
// follows at 3.5 s. That last step is scheduled only on landing, so each early return ends the
// cycle without it.
void NPCBase::ShipCannonAttack(const std::string& cannonBallTemplate, engine::Transform* spawnTransform) {
    auto* pc = PlayerBase();
    if (!pc) return;
    const float yaw = BroadsideYaw(pc->transform().position() - transform().position());
    engine().tweens().Rotate(transform(), engine::Vector3{0, yaw, 0}, 0.75f).SetId(kShipRotateTweenId);
    engine::Ref<engine::GameObject> spawnAt(spawnTransform ? &spawnTransform->gameObject() : nullptr);
    After(1.0f, [this, cannonBallTemplate, spawnAt] {
        auto* gm = TavrinGameManager::Instance();
        auto* boat = gm ? gm->pcBoat.Get() : nullptr;
        if (!boat || !PlayerBase()) return;
        const engine::Vector3 from = spawnAt ? spawnAt->transform().position() : transform().position();
        auto* ball = engine::Instantiate(scene(), cannonBallTemplate, from);
        if (!ball) return;
        ball->transform().SetPosition(transform().position());
        engine::Ref<engine::GameObject> ballRef(ball);
        // The jump is not targeted at the ship and may finish after the ship is gone, so its
        // callbacks go through Refs rather than this. The ball flies to where the boat was when
        // fired and does not follow it.
        engine::Ref<NPCBase> self(this);
        engine()
            .tweens()
            .Jump(ball->transform(), boat->transform().position(), kCannonJumpPower, 1, 1.0f)
            .OnComplete([self, ballRef] {
                NPCBase* ship = self.Get();
                engine::GameObject* ballObj = ballRef.Get();
                if (!ship || !ballObj || !PlayerBase()) return;
                const engine::Vector3 landing = ballObj->transform().position();
                auto* fx = FXManager::Instance();
                if (fx) {
                    if (auto* zone =
                            fx->SpawnEffect("damagePlayerOnContactTemplate", landing, {}, nullptr, -1.0f)) {
                        engine::Ref<DamagePlayerOnContact> contact(
                            zone->GetComponent<DamagePlayerOnContact>());
                        if (contact) contact->dmg = ship->damageToDeal;
                        engine::Ref<engine::GameObject> zoneRef(zone);
                        // The impact zone exists for just 0.05 s and is marked as having done its
                        // damage before it is destroyed. This call has no target, so the zone is
                        // removed even if the ship dies meanwhile.
                        ship->engine().tweens().DelayedCall(0.05f, [contact, zoneRef] {
                            if (contact) contact->didDamage = true;
                            if (auto* z = zoneRef.Get()) z->scene().Destroy(z);
                        });
                    }
                    if (auto* hit = fx->SpawnEffect("onShipHitFX", landing + engine::Vector3{0, 2, 0}))
                        hit->transform().SetLocalScale({10, 10, 10});
                }
                // Hidden on impact at once; the object itself is destroyed later.
                ballObj->SetActive(false);
                DestroyAfterRealTime(ballObj, kCannonBallRemoveDelay);
                ship->After(1.5f, [self] {
                    if (auto* s = self.Get(); s && PlayerBase()) s->DoWeContinueChasing();
                });
            });
    });
}

// ---- Area damage, aiming, knockback ----

void NPCBase::CheckForEnemiesInTriggerAndDamageThem(InfrontOfNPCTrigger* trigger, NpcTeam team, float damage,
                                                    engine::Color /*colorText*/) {
    if (!trigger) return;
    // Iterates over a copy because a hit can kill or remove a victim and so change the trigger's
    // own list during the loop.
    const auto snapshot = trigger->objectsInsideTrigger;
    engine::GameObject* me = &gameObject();
    for (const auto& ref : snapshot) {
        auto* object = ref.Get();
        if (!object) continue;
        auto* victim = object->GetComponent<NPCBase>();
        // The team argument is the side to be hurt, not the attacker's own side.
        if (!victim || victim->npcTeam != team || !victim->isAlive) continue;
        engine::Ref<NPCBase> victimRef(victim);
        victim->OnGetHitByEnemy(damage, me);
        // The hit may have destroyed the victim, and the text below needs its transform.
        if (!victimRef) continue;
        const engine::Color color =
            team == NpcTeam::Blue ? engine::Color{1, 0, 0, 1} : engine::Color{1, 1, 1, 1};
        ShowFloatingText(DamageText(damage), &victim->transform(), color);
    }
}

void NPCBase::FaceTarget(engine::GameObject* objectToFace) {
    if (!objectToFace) return;
    engine::Vector3 dir = SafeNormalized(objectToFace->transform().position() - transform().position());
    // Flattened so that the character turns about the vertical only. A target straight above or
    // below leaves nothing to face, and the rotation stays as it is.
    dir.y = 0.0f;
    if (dir.SqrMagnitude() < 1e-10f) return;
    // The factor reaches 1 at any frame of 1.25 ms or longer: at 60 frames per second it is about
    // 13, capped to 1. In practice the turn is complete within a single call.
    const float t = std::min(1.0f, engine().time().delta * 800.0f);
    transform().SetRotation(
        engine::Quaternion::Slerp(transform().rotation(), engine::Quaternion::LookRotation(dir), t));
}

engine::Quaternion NPCBase::GetAngleBetweenMeAndEnemy(engine::Vector3 currentTarget) const {
    const engine::Vector3 dir = currentTarget - transform().position();
    // A target at the character's own position has no direction, so the current rotation is kept.
    // Unlike FaceTarget, height differences do tilt the result.
    if (dir.SqrMagnitude() < 1e-10f) return transform().rotation();
    return engine::Quaternion::LookRotation(dir);
}

engine::Vector3 NPCBase::GetRandomPoint(const engine::Collider& c) {
    const auto& t = c.transform();
    engine::Vector3 lo = t.position(), hi = t.position();
    const engine::Vector3 scale = t.lossyScale();
    if (auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
        lo = hi = t.TransformPoint(box->center);
        // The three bits of i pick the sign on each axis; i = 5 is the +x, -y, +z corner.
        // Transforming all eight corners makes the world bounds enclose a rotated box as well.
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 corner =
                box->center + engine::Vector3{(i & 1 ? 0.5f : -0.5f) * box->size.x,
                                              (i & 2 ? 0.5f : -0.5f) * box->size.y,
                                              (i & 4 ? 0.5f : -0.5f) * box->size.z};
            const engine::Vector3 p = t.TransformPoint(corner);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    } else {
        // Round shapes get a cube around their centre. A capsule of radius 0.5 and height 2 at
        // scale 1 reaches 1 each way, whichever way it points. Other collider kinds keep an extent
        // of 0, so the result is their centre.
        float extent = 0.0f;
        const float maxScale = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c))
            extent = sphere->radius * maxScale;
        if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c))
            extent = std::max(capsule->radius, capsule->height * 0.5f) * maxScale;
        const engine::Vector3 centre = t.TransformPoint(c.center);
        lo = centre - engine::Vector3{extent, extent, extent};
        hi = centre + engine::Vector3{extent, extent, extent};
    }
    auto& rng = engine::Random::Global();
    const float x = rng.Range(lo.x, hi.x);
    const float z = rng.Range(lo.z, hi.z);
    // Height is not random: it is 1, moved into the bounds when it lies outside. Bounds from 0 to
    // 2 give 1, and bounds from 2 to 4 give 2.
    return {x, std::clamp(1.0f, lo.y, hi.y), z};
}

void NPCBase::KnockbackEffect() {
    auto* pc = PlayerBase();
    if (!pc) return;
    const engine::Vector3 dir = SafeNormalized(transform().position() - pc->transform().position());
    // SetRelative makes the vector an offset from the current place; without it the character
    // would be sent to a point close to its parent's origin.
    engine()
        .tweens()
        .LocalMove(transform(), dir * kKnockbackDistance, kKnockbackDuration)
        .SetRelative(true)
        .SetEase(engine::Ease::InSine);
}

// ---- Death visuals ----

void NPCBase::Ragdollify(engine::Animator* animationPlayer) {
    // Switched off first, so the agent no longer steers a body that is about to fall.
    if (auto* a = agent.Get()) a->SetEnabled(false);
    // Counts only references that still resolve; a list of destroyed bodies is treated like an
    // empty one.
    const bool hasBodies = std::any_of(ragdollRbs.begin(), ragdollRbs.end(),
                                       [](const auto& ref) { return ref.Get() != nullptr; });
    if (animationPlayer) {
        // Loose bodies take over from the animator; a rig without them plays its own fall and stays down.
        if (!hasBodies && animationPlayer->HasParameter(kDeadParameter))
            animationPlayer->SetBool(kDeadParameter, true);
        else
            animationPlayer->SetEnabled(false);
    }
    // A negative number means the layer name is unknown, and objects then keep the layer they
    // have.
    const int layer = engine::Layers::NameToLayer(kRagdollLayer);
    for (auto& ref : ragdollRbs) {
        auto* body = ref.Get();
        if (!body) continue;
        body->isKinematic = false;
        body->useGravity = true;
        if (layer >= 0) body->gameObject().SetLayer(layer);
    }
    if (layer >= 0) gameObject().SetLayer(layer);
}

void NPCBase::ChangeToGrey() {
    // Update calls OnDie on each frame after death; without this flag the fade would start afresh
    // each time.
    if (greyed_) return;
    greyed_ = true;
    // Outline and texture go at once, while the colour takes half a second to reach mid grey. The
    // tween is targeted at the renderer and guarded by a Ref, so it does not depend on the
    // character staying alive.
    auto grey = [this](engine::MeshRenderer* renderer) {
        if (!renderer) return;
        engine::Ref<engine::MeshRenderer> ref(renderer);
        renderer->material.outlineWidth = 0.0f;
        renderer->material.RemoveMainTexture();
        engine()
            .tweens()
            .To([ref] { return ref ? ref->material.color : engine::Color{}; },
                [ref](engine::Color c) {
                    if (ref) ref->material.color = c;
                },
                engine::Color{0.5f, 0.5f, 0.5f, 1.0f}, 0.5f)
            .SetTarget(renderer);
    };
    // Only renderers listed at this moment are greyed, so GetMeshRenderers must have filled the
    // list beforehand.
    for (auto& r : meshRenderers) grey(r.Get());
    for (auto& r : skinnedMeshRenderers) grey(r.Get());
}

void NPCBase::GetMeshRenderers() {
    meshRenderers.clear();
    skinnedMeshRenderers.clear();
    // The lists stay empty for half a second before the children are searched. Everything found
    // goes into meshRenderers, and the skinned list remains empty.
    After(0.5f, [this] {
        std::vector<engine::MeshRenderer*> found;
        gameObject().GetComponentsInChildren(found, true);
        for (auto* r : found) meshRenderers.emplace_back(r);
    });
}

void NPCBase::ClearObjectsInsideTriggerFromNulls() {
    if (auto* trigger = infrontOfNpcTrigger.Get()) trigger->RemoveNulls();
}

}  // namespace tavrin
