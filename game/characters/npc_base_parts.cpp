// The character companions: bar, front trigger, projectile mover and contact damage.
#include "game/characters/npc_base_parts.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/characters/npc_base.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller_base.h"

namespace tavrin {

// Climbs the parents, unlike PlayerControllerOf, so an object nested below the player still
// resolves to its controller. A null object gives null.
PlayerControllerBase* PlayerControllerOnObject(const engine::GameObject* object) {
    return object ? object->GetComponentInParent<PlayerControllerBase>() : nullptr;
}

// The collider's own object is asked first, then the rigid body it belongs to, so a child collider
// of a compound body still leads to the player. Other parents are not searched.
PlayerControllerBase* PlayerControllerOf(engine::Collider& collider) {
    if (auto* pc = collider.gameObject().GetComponent<PlayerControllerBase>()) return pc;
    if (auto* body = collider.attachedRigidbody())
        return body->gameObject().GetComponent<PlayerControllerBase>();
    return nullptr;
}

void NPCCanvas::VisitFields(engine::FieldVisitor& v) {
    v("canvasGroup", canvasGroup);
    v("healthSlider", healthSlider);
    v("bossImage", bossImage);
    v("levelImage", levelImage);
    v("healthCanvas", healthCanvas);
    v("levelText", levelText);
    v("exlamationMarkCanvasGroup", exlamationMarkCanvasGroup);
}

// ---- Front trigger ----

void InfrontOfNPCTrigger::VisitFields(engine::FieldVisitor& v) {
    v("npcBase", npcBase);
    v("eachX", eachX);
    v("elapsed", elapsed);
    v("objectsInsideTrigger", objectsInsideTrigger);
}

// Replaces any npcBase and, for a ranged Red owner, any eachX set through the fields; other owners
// keep their configured interval.
void InfrontOfNPCTrigger::Start() {
    npcBase = gameObject().GetComponentInParent<NPCBase>();
    if (auto* owner = npcBase.Get())
        if (owner->npcTeam == NpcTeam::Red && owner->npcAttackType == NPCAttackType::Ranged)
            eachX = kRangedRedInterval;
}

// Keeps one entry per object, however many of its colliders enter, so one pass of Update handles
// it once.
void InfrontOfNPCTrigger::OnTriggerEnter(engine::Collider& other) {
    auto* object = &other.gameObject();
    if (!Contains(object)) objectsInsideTrigger.emplace_back(object);
}

void InfrontOfNPCTrigger::OnTriggerExit(engine::Collider& other) {
    Remove(&other.gameObject());
}

// An object that is being destroyed may still be reachable through its Ref, so IsDestroying is
// tested as well as the empty reference.
void InfrontOfNPCTrigger::RemoveNulls() {
    std::erase_if(objectsInsideTrigger,
                  [](const engine::Ref<engine::GameObject>& r) { return !r || r->IsDestroying(); });
}

bool InfrontOfNPCTrigger::Contains(const engine::GameObject* object) const {
    return std::any_of(objectsInsideTrigger.begin(), objectsInsideTrigger.end(),
                       [object](const engine::Ref<engine::GameObject>& r) { return r.Get() == object; });
}

void InfrontOfNPCTrigger::Remove(const engine::GameObject* object) {
    std::erase_if(objectsInsideTrigger,
                  [object](const engine::Ref<engine::GameObject>& r) { return r.Get() == object; });
}

engine::GameObject* InfrontOfNPCTrigger::ListedPlayer() const {
    for (const auto& r : objectsInsideTrigger)
        if (auto* o = r.Get(); o && o->GetComponent<PlayerControllerBase>()) return o;
    return nullptr;
}

// The clock runs only while a player is listed. When the player leaves, elapsed keeps its value,
// so a partly spent interval continues on the next visit.
void InfrontOfNPCTrigger::Update() {
    RemoveNulls();
    if (!ListedPlayer()) return;
    // Written as a negated comparison so that NaN is caught too; fmod below needs an interval
    // above 0. The warning is logged once per component.
    if (!(eachX > 0.0f)) {
        if (!warnedInterval_) {
            spdlog::warn("{}: front trigger eachX {} is not above 0; using {}", gameObject().name(), eachX,
                         kMinInterval);
            warnedInterval_ = true;
        }
        eachX = kMinInterval;
    }
    elapsed += engine().time().delta;
    if (elapsed < eachX) return;
    // Keeps the remainder and drops whole missed intervals: with eachX 1 and elapsed 2.3, one
    // round of attacks runs and 0.3 carries over.
    elapsed = std::fmod(elapsed, eachX);
    RemoveNulls();
    auto* owner = npcBase.Get();
    if (!owner) return;
    // Attack may end up destroying the owner, so the loop below checks this reference before
    // touching the raw pointer again.
    engine::Ref<NPCBase> ownerRef(owner);
    const bool ownerReady = owner->canBeInteractedWith && owner->isAlive;
    // Iterating over a copy keeps the loops valid if an Attack changes objectsInsideTrigger.
    const auto snapshot = objectsInsideTrigger;
    if (owner->npcTeam == NpcTeam::Red) {
        engine::GameObject* player = ListedPlayer();
        auto* pc = player ? player->GetComponent<PlayerControllerBase>() : nullptr;
        // A living player takes the whole round for a Red owner. The Blue loop further down is
        // reached with a listed player who is dead, and it attacks every eligible ally in the same
        // round.
        if (pc && !pc->IsDead() && ownerReady) {
            owner->Attack(player);
            return;
        }
        if (!ownerReady) return;
        for (const auto& ref : snapshot) {
            if (!ownerRef) return;
            auto* object = ref.Get();
            auto* character = object ? object->GetComponent<NPCBase>() : nullptr;
            if (character && character->npcTeam == NpcTeam::Blue && character->isAlive &&
                character->canBeInteractedWith)
                owner->Attack(object);
        }
        return;
    }
    // An owner that is not Red attacks just the first eligible Red character in list order, then
    // waits for the next interval.
    if (!ownerReady || snapshot.empty()) return;
    for (const auto& ref : snapshot) {
        auto* object = ref.Get();
        auto* character = object ? object->GetComponent<NPCBase>() : nullptr;
        if (character && character->npcTeam == NpcTeam::Red && character->isAlive &&
            character->canBeInteractedWith) {
            owner->Attack(object);
            return;
        }
    }
}

// ---- Projectiles ----

void MoveToTransform::VisitFields(engine::FieldVisitor& v) {
    v("useTransform", useTransform);
    v("continueAddingToZ", continueAddingToZ);
    v("targetToMoveTo", targetToMoveTo);
    v("offset", offset);
    v("speed", speed);
    v("targetVector", targetVector);
}

namespace {
// Steps at most maxStep and lands exactly on the target instead of overshooting: from 0 to 10 with
// a step of 3 gives 3, while from 8 it gives 10. The 1e-6 test keeps the division away from a
// near-zero length.
engine::Vector3 MoveTowards(engine::Vector3 from, engine::Vector3 to, float maxStep) {
    const engine::Vector3 d = to - from;
    const float len = d.Magnitude();
    if (len <= maxStep || len < 1e-6f) return to;
    return from + d / len * maxStep;
}
}  // namespace

// continueAddingToZ takes precedence over useTransform. In transform mode the target's position is
// read again each frame, so a moving target is followed; once the target is gone the projectile
// stays where it is. At speed 85 and a 0.02 s frame, the step is 1.7 units.
void MoveToTransform::Update() {
    const float step = speed * engine().time().delta;
    auto& t = transform();
    if (continueAddingToZ) {
        t.SetPosition(t.position() + t.forward() * step);
    } else if (!useTransform) {
        t.SetPosition(MoveTowards(t.position(), targetVector, step));
    } else if (auto* target = targetToMoveTo.Get()) {
        t.SetPosition(MoveTowards(t.position(), target->transform().position() + offset, step));
    }
}

void DamagePlayerOnContact::VisitFields(engine::FieldVisitor& v) {
    v("didDamage", didDamage);
    v("dmg", dmg);
}

// didDamage is set before the hooks run, so another contact raised meanwhile cannot hurt the
// player twice. Nothing here clears it: an object that is reused needs it reset. Unset hooks are
// skipped, yet the contact still counts and the object is still deactivated.
void DamagePlayerOnContact::OnTriggerEnter(engine::Collider& other) {
    if (didDamage) return;
    auto* pc = PlayerControllerOf(other);
    if (!pc) return;
    didDamage = true;
    if (auto& fn = NPCBase::Hooks().modifyPlayerHealth) fn(*pc, -dmg, nullptr);
    // The cast drops the fraction for display only, so a dmg of 20.7 shows "-20" while the health
    // hook receives the full -20.7.
    if (auto& fn = NPCBase::Hooks().createFloatingText)
        fn(std::to_string(-static_cast<int64_t>(dmg)), nullptr, engine::Color{1, 0, 0, 1}, 20.0f);
    if (auto* fx = FXManager::Instance())
        fx->SpawnEffect("onPlayerHitByGunFX", transform().position(), {}, nullptr, kHitFxLifetime);
    gameObject().SetActive(false);
}

}  // namespace tavrin
