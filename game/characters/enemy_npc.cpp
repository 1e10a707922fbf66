// NPC: the enemy's spawn set-up, wandering, aggression, attacks, hits and death.
#include "game/characters/enemy_npc.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "engine/anim/animator.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/tween.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/instantiate.h"
#include "engine/text/number.h"
#include "engine/text/random.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/carry/chest_pickup.h"
#include "game/carry/pickup_base.h"
#include "game/characters/npc_area.h"
#include "game/characters/npc_base_parts.h"
#include "game/characters/npc_manager.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/player/player_controller.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

// Where a boss's level badge sits in its health root: at the left end of the bar, its right edge on the
// bar's end, level with the bar. The bar is read from its layout fields (Init runs before the first
// layout), so both must be centre-anchored siblings; otherwise the badge keeps its own place.
engine::Vector3 BossLevelBadgePosition(const NPCCanvas& canvas, const engine::GameObject& badge) {
    // The badge's own position is the answer whenever a part is missing or the layout is not the
    // expected one, so a canvas built differently keeps its look.
    const engine::Vector3 own = badge.transform().localPosition();
    const engine::GameObject* root = canvas.healthCanvas.Get();
    const engine::ui::Slider* slider = canvas.healthSlider.Get();
    if (!root || !slider || slider->transform().parent() != &root->transform() ||
        badge.transform().parent() != &root->transform())
        return own;
    const auto* bar = slider->gameObject().GetComponent<engine::ui::RectTransform>();
    const auto* rect = badge.GetComponent<engine::ui::RectTransform>();
    auto centred = [](const engine::ui::RectTransform& r) {
        return r.anchorMin.x == 0.5f && r.anchorMin.y == 0.5f && r.anchorMax.x == 0.5f &&
               r.anchorMax.y == 0.5f;
    };
    if (!bar || !rect || !centred(*bar) || !centred(*rect)) return own;
    const engine::Vector2 barAt = bar->anchoredPosition;
    // A bar at x 0, 200 wide with pivot 0.5, starts at -100. A badge 50 wide at scale 0.8 has a
    // half width of 20, so it is placed at -120 and its right edge touches the bar. The badge's
    // own z is kept.
    const float barLeft = barAt.x - bar->sizeDelta.x * bar->pivot.x;
    const float halfBadge = 0.5f * rect->sizeDelta.x * badge.transform().localScale().x;
    return {barLeft - halfBadge, barAt.y, own.z};
}

}  // namespace

// One set of hooks is shared by all enemies and lives as long as the program. A hook may be empty,
// so the code here tests each one before it calls it.
EnemyHooks& NPC::Hooks() {
    static EnemyHooks hooks;
    return hooks;
}

void NPC::VisitFields(engine::FieldVisitor& v) {
    NPCBase::VisitFields(v);
    v("_Controller", _Controller);
    v("referenceSpawnData", referenceSpawnData);
    v("outline", outline);
    v("animationPlayer", animationPlayer);
    v("terrifiedAC", terrifiedAC);
    v("delayRandomMin", delayRandomMin);
    v("delayRandomMax", delayRandomMax);
    v("_ActionMask", _ActionMask);
    v("BaseLayer", BaseLayer);
    v("ActionLayer", ActionLayer);
    v("pickupBaseThatGetsSpawnedOnDeath", pickupBaseThatGetsSpawnedOnDeath);
    v("pickupBaseThatGetsSpawnedOnDeathBoss", pickupBaseThatGetsSpawnedOnDeathBoss);
    v("pickupBaseChest", pickupBaseChest);
    v("countOfSpawnOnDeath", countOfSpawnOnDeath);
    v("npcArea", npcArea);
    v("Boss", Boss);
    v("cannonBallTemplate", cannonBallTemplate);
    v("spawnTransform", spawnTransform);
    v("aimAtPlayerAc", aimAtPlayerAc);
    v("controllerState", controllerState);
}

// Looked up anew on each call, because Init replaces animationPlayer with the animator of the
// chosen look. An animator without a "Speed" parameter is passed over. With none left the result
// is null, and Speed and SetSpeed then work on speedParameter_ alone.
engine::Animator* NPC::LocomotionAnimator() const {
    // The active look's own animator first: a look with its own rig (the boss model) walks by it, and
    // the main animator of an inactive look would move nothing that shows.
    for (engine::Animator* a : {animationPlayer.Get(), _Controller.Get()})
        if (a && a->HasParameter("Speed")) return a;
    return nullptr;
}

float NPC::Speed() const {
    if (auto* a = LocomotionAnimator()) return a->GetFloat("Speed");
    return speedParameter_;
}

void NPC::SetSpeed(float value) {
    speedParameter_ = value;
    if (auto* a = LocomotionAnimator()) a->SetFloat("Speed", value);
}

// Eases the animator's "Speed" for humanoids; ships are left alone. Both lambdas go through a Ref,
// so a tween that outlives the enemy reads 0 and writes nothing. The instanceId() tag lets
// OnEnteredChaseBounds and OnDie stop the ease with a single Kill.
void NPC::TweenSpeedTo(float value, float duration) {
    if (npcType != NPCType::Humanoid) return;
    engine::Ref<NPC> self(this);
    engine()
        .tweens()
        .To([self] { return self ? self->Speed() : 0.0f; },
            [self](float s) {
                if (self) self->SetSpeed(s);
            },
            value, duration)
        .SetId(instanceId())
        .SetTarget(this);
}

// ---- Init ----

bool NPC::Init(const SpawnDataNPC& data) {
    // The order of the steps matters: type, Boss and attack type are settled first, because the
    // choice of the look and RefreshWithLevelsData depend on them. The chase timer starts last.
    // When the look or the level row is missing, Init returns false before initialised_ is set and
    // before the timer exists, so the enemy never chases by itself.
    referenceSpawnData = data;
    Boss = data.isBoss;
    auto* canvas = npcCanvas.Get();
    auto placeBossCanvas = [canvas](float scale, engine::Vector3 at) {
        if (!canvas) return;
        if (auto* img = canvas->bossImage.Get()) img->SetActive(true);
        if (auto* root = canvas->healthCanvas.Get()) {
            root->transform().SetLocalScale({scale, scale, scale});
            root->transform().SetLocalPosition(at);
        }
        // The scale has to be set before the position, since BossLevelBadgePosition reads it to
        // get the badge's half width.
        if (auto* level = canvas->levelImage.Get()) {
            level->transform().SetLocalScale({0.8f, 0.8f, 0.8f});
            level->transform().SetLocalPosition(BossLevelBadgePosition(*canvas, *level));
        }
    };
    std::string wanted;
    // The open sea spawns only ships: a humanoid record there is treated as a ship from the start, so
    // it never gets a humanoid variant with ship behaviour.
    auto* gm = TavrinGameManager::Instance();
    const bool atSea = gm && gm->activeArea == Area::OpenSeaWater;
    if (data.npcType == NPCType::Ship || atSea) {
        npcType = NPCType::Ship;
        // Only the enemy's own copy of the spawn data is changed. The charId in the caller's
        // record plays no part for a ship, so any record can spawn one.
        referenceSpawnData.charId = "npcShip";
        if (canvas)
            if (auto* root = canvas->healthCanvas.Get()) root->transform().SetLocalScale({2, 2, 2});
        if (Boss) {
            referenceSpawnData.charId = "npcShipBoss";
            placeBossCanvas(3.0f, {0, 180, 0});
        }
        wanted = referenceSpawnData.charId;
    } else {
        npcType = NPCType::Humanoid;
        // A normal humanoid has one look per level: charId "guard" at level 3 asks for "guard3". A
        // boss uses its charId as it stands, so one look serves it at every level.
        wanted = Boss ? data.charId : data.charId + std::to_string(data.npcLevel);
        if (Boss) placeBossCanvas(1.5f, {0, 80, 0});
    }
    // -1 stands for no look, so nothing is left over from an earlier choice. The search stops at
    // the first match, which decides between two entries with the same charId.
    activeNPCMeshIndex = -1;
    for (size_t i = 0; i < npcMeshes.size(); ++i)
        if (npcMeshes[i].charId == wanted) {
            activeNPCMeshIndex = static_cast<int32_t>(i);
            break;
        }
    npcAttackType = data.attackType;
    InitBase();
    NPCMesh* mesh = activeNPCMesh();
    if (!mesh) {
        spdlog::error("{}: no variant with charId '{}'; the enemy stays inert", gameObject().name(), wanted);
        return false;
    }
    if (auto* parent = mesh->meshParent.Get()) {
        parent->SetActive(true);
        engine::SetMainTextureInChildren(*parent, mesh->textureToApply);
        // Front trigger and animator are taken from the look that was just switched on, so that
        // target checks and attack animations belong to the model that shows.
        if (auto* trigger = parent->GetComponentInChildren<InfrontOfNPCTrigger>(true)) {
            infrontOfNpcTrigger = trigger;
            trigger->SetEnabled(true);
        }
        // This may become null for a look without an animator; the code below tests for it, and
        // LocomotionAnimator then falls back to _Controller.
        animationPlayer = parent->GetComponentInChildren<engine::Animator>(true);
    }
    canBeInteractedWith = true;
    // Each look brings its own stopping distance and radius. FaceTargetWhenClose and
    // CheckArrivedWithoutMarker read the stopping distance back from the agent, so a change here
    // shifts their limits too.
    if (auto* a = agent.Get()) {
        a->stoppingDistance = mesh->defaultAgentStoppingDistance;
        a->radius = mesh->defaultAgentRadius;
    }
    if (auto* anim = animationPlayer.Get()) {
        // The state is looked up first, because the animator comes with the look and its
        // controller need not contain a state of that name.
        if (!controllerState.empty() && anim->FindState(controllerState, BaseLayer))
            anim->Play(controllerState, BaseLayer);
    }
    if (canvas) {
        if (auto* slider = canvas->healthSlider.Get()) slider->SetValue(1.0f);
        if (auto* mark = canvas->exlamationMarkCanvasGroup.Get()) mark->alpha = 0.0f;
        // The lift of 20 is added to the place the canvas already has, while the scale is set
        // outright and replaces whatever was there.
        if (npcType == NPCType::Ship) {
            auto& t = canvas->transform();
            t.SetLocalPosition(t.localPosition() + engine::Vector3{0, 20, 0});
            t.SetLocalScale({0.03f, 0.03f, 0.03f});
        }
    }
    if (npcType == NPCType::Humanoid) {
        if (auto* fx = FXManager::Instance())
            fx->SpawnEffect("npcSpawn", transform().position(), {}, &gameObject());
        GetMeshRenderers();
    }
    // Without a level row the enemy has no health or damage of its own, so the flag set above is
    // taken back; ChaseEnemy returns at once while it is false.
    if (!RefreshWithLevelsData(data.npcLevel)) {
        canBeInteractedWith = false;
        return false;
    }
    initialised_ = true;
    // The timer runs for the enemy's whole life, not just during a chase. ChaseEnemy checks the
    // state at each tick, and OnDie cancels the timer by this name.
    InvokeRepeating(
        kChaseTimer, kFirstChaseDelay, kChaseInterval, [this] { ChaseEnemy(); }, true);
    return true;
}

// The row is found by its level number and not by its place in the table, so the table may have
// gaps or any order. When no row fits, health, damage and rewards are left untouched and the
// result is false.
bool NPC::RefreshWithLevelsData(int32_t npcLevelToInit) {
    const NPCLevel* row = nullptr;
    if (auto* manager = NPCManager::Instance())
        for (const auto& l : manager->npcLevels)
            if (l.level == npcLevelToInit) {
                row = &l;
                break;
            }
    if (!row) {
        spdlog::error("{}: level {} is not in the enemy level table", gameObject().name(), npcLevelToInit);
        return false;
    }
    const bool ranged = npcAttackType == NPCAttackType::Ranged;
    auto* gm = TavrinGameManager::Instance();
    const Area area = gm ? gm->activeArea : Area::Area1;
    if (npcType == NPCType::Ship) {
        // With 100 health in the row a ship gets 200 and a boss ship 400. Ships have one damage
        // value, whatever their attack type.
        health = maxHealth = (Boss ? 4.0f : 2.0f) * row->npcHealth;
        damageToDeal = row->npcShipDamage;
    } else if (Boss) {
        // A boss on land has the row's health in Area1 and twice that elsewhere: 100 stays 100 or
        // becomes 200. Without a game manager the area counts as Area1.
        health = maxHealth = (area == Area::Area1 ? 1.0f : 2.0f) * row->npcHealth;
        damageToDeal = ranged ? row->npcDamageRangedBoss : row->npcDamageMeleeBoss;
    } else {
        health = maxHealth = row->npcHealth;
        damageToDeal = ranged ? row->npcDamageRanged : row->npcDamageMelee;
    }
    // This is the reward before the coin multiplier, which OnDie applies at the moment of death.
    countOfSpawnOnDeath = row->cashOnKilled;
    xpToGiveOnKilled = row->xpOnKilled;
    if (auto* canvas = npcCanvas.Get())
        if (auto* text = canvas->levelText.Get()) text->text = std::to_string(row->level);
    RefreshHpBar();
    return true;
}

// ---- Wandering ----

engine::Transform* NPC::RandomSpawnPoint() const {
    // Points whose object is gone are dropped before the draw, so a walk cannot be sent to one of
    // them. Null means no area or no point left. The index relies on the integer Range leaving out
    // its upper bound.
    auto* area = npcArea.Get();
    if (!area) return nullptr;
    std::vector<engine::Transform*> points;
    for (auto& p : area->spawnPoints)
        if (auto* o = p.Get()) points.push_back(&o->transform());
    if (points.empty()) return nullptr;
    auto& rng = engine::Random::Global();
    return points[static_cast<size_t>(rng.Range(0, static_cast<int>(points.size())))];
}

void NPC::WalkToRandomSpawnPoint(float speed) {
    if (auto* point = RandomSpawnPoint()) GoToSpecifiedTransform(point, speed);
}

void NPC::SetRandomWaypointSpotOnSpawn(NpcArea* na) {
    npcArea = na;
    WalkToRandomSpawnPoint(0.5f);
}

// `speed` is the value for the animator's "Speed" parameter, 0.5 for a stroll and 1 for a hurried
// walk; how fast the agent moves is set elsewhere. An agent that is missing, disabled or off the
// nav mesh makes the call do nothing, and isMoving keeps its value.
void NPC::GoToSpecifiedTransform(engine::Transform* movePos, float speed) {
    auto* a = agent.Get();
    if (!a || !movePos || !a->isOnNavMesh() || !a->enabled()) return;
    a->isStopped = false;
    const engine::Vector3 target = movePos->position();
    if (auto* marker = moveTrigger.Get()) {
        marker->npc = this;
        marker->transform().SetPosition(target);
    }
    a->SetDestination(target);
    // The marker is switched off and on only after the destination is set. Reaching it stops the
    // agent and clears its path, so an arrival reported earlier would be followed by
    // SetDestination on an agent that is already stopped.
    if (auto* marker = moveTrigger.Get()) {
        marker->gameObject().SetActive(false);
        marker->gameObject().SetActive(true);
    }
    isMoving = true;
    if (npcType == NPCType::Humanoid) SetSpeed(speed);
}

// A marker answers only to the enemy whose walk it marks; others that cross it are ignored, and so
// is a chaser passing over it. OnReachedTriggerTarget clears `npc`, so a second collider of the
// same enemy does not report the arrival twice.
void MoveToRandomSpotEnterTrigger::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().layer() != engine::Layers::NameToLayer(kLayerName)) return;
    auto* enemy = other.gameObject().GetComponentInParent<NPC>();
    if (!enemy || enemy != npc.Get() || enemy->npcState == NPCState::Chasing) return;
    enemy->OnReachedTriggerTarget();
}

// Reached either from the marker or, when there is none, from CheckArrivedWithoutMarker. It ends
// the walk and queues the next one, which keeps the enemy wandering until a chase begins.
void NPC::OnReachedTriggerTarget() {
    if (npcState == NPCState::Chasing) return;
    if (auto* marker = moveTrigger.Get()) marker->npc = nullptr;
    if (auto* a = agent.Get()) {
        auto* gm = TavrinGameManager::Instance();
        if (!gm || gm->activeArea != Area::OpenSeaWater) {
            // Outside the open sea the agent returns to its default pace times the player's
            // movementMultiplier: a default of 3 at 1.5 gives 4.5. Without a player the factor is
            // 1. At sea the agent keeps the values it has.
            auto* pc = gm ? gm->pc.Get() : nullptr;
            const float mult = pc ? pc->movementMultiplier : 1.0f;
            a->speed = defaultMoveSpeed * mult;
            a->acceleration = defaultAcceleration * mult;
        }
        a->isStopped = true;
        a->ResetPath();
    }
    TweenSpeedTo(0.0f, 0.1f);
    isMoving = false;
    // The rest lasts a random time between delayRandomMin and delayRandomMax. An enemy without an
    // area has no points to go to, so no further walk is queued and it stays here.
    AfterWithId(0.01f, [this] {
        const float pause = engine::Random::Global().Range(delayRandomMin, delayRandomMax);
        if (!npcArea) return;
        AfterWithId(pause, [this] { WalkToRandomSpawnPoint(0.5f); });
    });
}

// ---- Aggression ----

void NPC::OnEnteredChaseBounds(engine::GameObject* _chasedObject) {
    // An ease of "Speed" to 0 may still be running from the last arrival; left alive, it would
    // pull down the 1 that StartChasing sets.
    engine().tweens().Kill(instanceId());
    chasedObject = _chasedObject;
    auto* area = npcArea.Get();
    if (!area) {
        StartChasing();
        return;
    }
    // The list is copied so that the loop stays valid if a call changes activeNpcs. The whole area
    // is alerted, but only this enemy is handed the target here; for one without a target,
    // ChaseEnemy finds it through DoWeChase at a later tick.
    const auto snapshot = area->activeNpcs;
    for (auto& ref : snapshot)
        if (auto* other = dynamic_cast<NPC*>(ref.Get())) other->StartChasing();
}

void NPC::StartChasing() {
    NPCBase::StartChasing();
    if (npcType == NPCType::Humanoid && (animationPlayer || _Controller)) SetSpeed(1.0f);
}

// Unlike OnEnteredChaseBounds this wakes only enemies that are still NonAgressive, so a hit does
// not pull a neighbour out of an attack it is making.
void NPC::AggroOtherNPCsFromNpcArea() {
    auto* area = npcArea.Get();
    if (!area) return;
    const auto snapshot = area->activeNpcs;
    for (auto& ref : snapshot)
        if (auto* other = dynamic_cast<NPC*>(ref.Get()); other && other->npcState == NPCState::NonAgressive)
            other->StartChasing();
}

void NPC::Update() {
    NPCBase::Update();
    if (!isAlive) return;
    // The clock for the special attack grows only while the boss is chasing. Time spent in the
    // attack state does not count toward the 3 seconds that Attack asks for.
    if (Boss && npcState == NPCState::Chasing) timeUntilNextSpecialAttack += engine().time().delta;
    FaceTargetWhenClose();
    CheckArrivedWithoutMarker();
}

// Without a waypoint marker the walk ends where the agent's path does: within its stopping distance of
// the spot (a little more, as braking keeps it from the exact point), at once when no path to the spot
// exists, or when it has made no headway for a while (a neighbour resting on the spot holds it off).
// Arriving then starts the pause and the next walk, as the marker would.
void NPC::CheckArrivedWithoutMarker() {
    // Whenever the watch does not apply the stall time goes back to 0, so a standstill from an
    // earlier walk or chase cannot cut the next walk short.
    if (moveTrigger || !initialised_ || !isMoving || npcState != NPCState::NonAgressive) {
        stalledFor_ = 0.0f;
        return;
    }
    const engine::NavAgent* a = agent.Get();
    if (!a || !a->enabled() || a->isStopped || !a->isOnNavMesh()) return;
    // Only movement along the ground counts as headway. Slow frames add up in stalledFor_, and one
    // frame at or above kStalledSpeed starts the count from 0 again.
    engine::Vector3 velocity = a->velocity();
    velocity.y = 0.0f;
    stalledFor_ =
        velocity.SqrMagnitude() < kStalledSpeed * kStalledSpeed ? stalledFor_ + engine().time().delta : 0.0f;
    const bool arrived = !a->hasPath() || a->remainingDistance() <= a->stoppingDistance + kArrivalTolerance;
    if (!arrived && stalledFor_ < kStalledTime) return;
    stalledFor_ = 0.0f;
    OnReachedTriggerTarget();
}

// The agent turns only while it walks, and slowly: an enemy that closed in sideways (pushed aside by its
// neighbours, or already within its stopping distance when the chase began) would stand beside the
// player with him outside its front trigger and never strike. Close to the target it faces it.
void NPC::FaceTargetWhenClose() {
    if (npcType != NPCType::Humanoid || npcState != NPCState::Chasing) return;
    engine::GameObject* target = chasedObject.Get();
    const engine::NavAgent* a = agent.Get();
    if (!target || !a) return;
    engine::Vector3 offset = target->transform().position() - transform().position();
    // Height is left out, so a target standing higher or lower still counts as close when it is
    // near along the ground.
    offset.y = 0.0f;
    const float reach = a->stoppingDistance + kFaceTargetMargin;
    if (offset.SqrMagnitude() <= reach * reach) FaceTarget(target);
}

// Called by the repeating timer to send the agent to where the target is now, since a destination
// is a fixed point and does not follow it. If the target no longer exists, DoWeChase picks another
// or gives up.
void NPC::ChaseEnemy() {
    auto* a = agent.Get();
    if (!canBeInteractedWith || !isAlive || npcState != NPCState::Chasing) return;
    if (!a || !a->enabled() || a->isStopped || !a->isOnNavMesh()) return;
    if (auto* target = chasedObject.Get())
        a->SetDestination(target->transform().position());
    else
        DoWeChase();
}

// Chooses the next target in a fixed order: the player while inside the blue or green zone of the
// area, then the first living Blue character in the front trigger. With neither, the enemy turns
// NonAgressive and goes back to wandering.
void NPC::DoWeChase() {
    ClearObjectsInsideTriggerFromNulls();
    auto* area = npcArea.Get();
    const bool playerInside = area && ((area->blue && area->blue->isPlayerInTrigger) ||
                                       (area->green && area->green->isPlayerInTrigger));
    if (playerInside) {
        if (auto* pc = PlayerBase()) {
            chasedObject = &pc->gameObject();
            StartChasing();
        }
        // This is also the way out when a zone reports the player but PlayerBase gives null; state
        // and target then stay as they were.
        return;
    }
    if (auto* trigger = infrontOfNpcTrigger.Get(); trigger && !trigger->objectsInsideTrigger.empty()) {
        for (auto& ref : trigger->objectsInsideTrigger) {
            auto* object = ref.Get();
            auto* character = object ? object->GetComponent<NPCBase>() : nullptr;
            if (character && character->npcTeam == NpcTeam::Blue && character->isAlive) {
                chasedObject = object;
                StartChasing();
                return;
            }
        }
    }
    npcState = NPCState::NonAgressive;
    StopNpcAtSpot(false, true);
    AfterWithId(0.1f, [this] { WalkToRandomSpawnPoint(1.0f); });
}

// Callers choose whether the enemy calms down and whether it looks for a target again at once. The
// search comes last because it may start a chase, which the lines above would otherwise undo.
void NPC::StopNpcAtSpot(bool doWeContinueChasingLogic, bool changeStateToNonAgressive) {
    if (changeStateToNonAgressive) npcState = NPCState::NonAgressive;
    isMoving = false;
    auto* a = agent.Get();
    // The agent is halted by sending it to its own position and not through isStopped. ChaseEnemy
    // skips a stopped agent, so with that flag set a resumed chase would not move.
    if (a && a->isOnNavMesh() && a->enabled()) a->SetDestination(transform().position());
    TweenSpeedTo(0.0f, 0.1f);
    if (a)
        if (const auto* mesh = activeNPCMesh()) {
            a->stoppingDistance = mesh->defaultAgentStoppingDistance;
            a->radius = mesh->defaultAgentRadius;
        }
    if (doWeContinueChasingLogic) DoWeContinueChasing();
}

void NPC::OnExitedAreaBounds(engine::Transform* /*center*/) {
    StopNpcAtSpot(false, true);
    // The wait of 0.11 seconds outlasts the 0.1 second ease to 0 started by StopNpcAtSpot, which
    // would otherwise go on lowering "Speed" after the new walk has set it to 1.
    AfterWithId(0.11f, [this] { WalkToRandomSpawnPoint(1.0f); });
}

// ---- Attacks ----

void NPC::Attack(engine::GameObject* attacker) {
    // Halts the enemy, marks it as attacking and then picks one kind of attack: cannon for ships,
    // a special ability for a boss that has chased long enough, else melee or ranged.
    // StopNpcAtSpot gets false twice, so it neither calms the enemy nor starts a new search in the
    // middle of the attack.
    if (!isAlive) return;
    chasedObject = attacker;
    StopNpcAtSpot(false, false);
    npcState = NPCState::IsAttacking;
    if (npcType == NPCType::Ship) {
        engine::Transform* at = spawnTransform ? &spawnTransform->transform() : nullptr;
        ShipCannonAttack(cannonBallTemplate, at);
        if (Boss) After(0.1f, [this, at] { ShipCannonAttack(cannonBallTemplate, at); });
        return;
    }
    if (Boss && timeUntilNextSpecialAttack >= 3.0f) {
        if (auto* anim = animationPlayer.Get(); anim && !referenceSpawnData.abilityAnimationOnNPC.empty())
            if (anim->FindState(referenceSpawnData.abilityAnimationOnNPC, ActionLayer))
                anim->Play(referenceSpawnData.abilityAnimationOnNPC, ActionLayer, 0.0f);
        // At most one ability is cast per attack: the first one in the list with a value from 0 to
        // 3 resets the clock and leaves the method. If the list holds none, the boss goes on to
        // its ordinary attack and the clock keeps its value.
        for (Abilities ability : referenceSpawnData.abilities) {
            // The way out of the attack state after an ability. If the enemy is still IsAttacking
            // after 1.5 seconds, ChaseEnemy does nothing and DoWeChase chooses what comes next; if
            // something else has set it chasing by then, ChaseEnemy refreshes the destination.
            After(1.5f, [this] {
                ChaseEnemy();
                if (npcState == NPCState::IsAttacking) DoWeChase();
            });
            const auto value = static_cast<int32_t>(ability);
            if (value < 0 || value > 3) continue;
            auto* pc = PlayerBase();
            const engine::Vector3 at = pc ? pc->transform().position() : transform().position();
            auto& perform = Hooks().performAbility;
            // Ability 0 is cast once, right at the player. The others are cast abilityCount times,
            // each with its own offset of up to 10 on x and z: a player at (5, 0, 5) and draws of
            // 4 and 7 give (9, 0, 12).
            if (value == 0) {
                if (perform) perform(*this, ability, at);
            } else {
                auto& rng = engine::Random::Global();
                for (int32_t i = 0; i < referenceSpawnData.abilityCount; ++i) {
                    const float a = rng.Range(0.0f, 10.0f);
                    const float b = rng.Range(0.0f, 10.0f);
                    if (perform) perform(*this, ability, at + engine::Vector3{a, 0, b});
                }
            }
            timeUntilNextSpecialAttack = 0.0f;
            return;
        }
    }
    if (npcAttackType == NPCAttackType::Melee) {
        MeleeAttack(animationPlayer.Get(), BaseLayer, terrifiedAC, controllerState);
        if (auto* fx = FXManager::Instance()) fx->PlaySwordSound(0.2f);
    } else {
        RangedAttackWide(animationPlayer.Get(), BaseLayer, aimAtPlayerAc, controllerState, BulletTemplate());
    }
}

// Read from the effect manager for each shot, so a changed slot takes effect at once. Without a
// manager or a slot of that name the result is an empty string.
std::string NPC::BulletTemplate() const {
    if (auto* fx = FXManager::Instance())
        if (const auto* slot = fx->EffectSlot("npcBulletBig")) return *slot;
    return {};
}

// The player comes first: when he is listed in the front trigger he alone is hit, and Blue
// characters standing there are struck only when he is not. Objects that no longer exist are
// cleared out beforehand, so the lists read here hold no dead entries.
void NPC::DoDamage() {
    if (!isAlive) return;
    ClearObjectsInsideTriggerFromNulls();
    auto* trigger = infrontOfNpcTrigger.Get();
    if (!trigger) return;
    if (engine::GameObject* player = trigger->ListedPlayer()) {
        if (auto& alliesFn = Hooks().allies) {
            // Striking the player calls his allies to help. Each is given this enemy as its
            // target, even one that is busy, but only those still NonAgressive are told to start
            // chasing.
            for (auto* ally : alliesFn()) {
                if (!ally) continue;
                ally->chasedObject = &gameObject();
                if (ally->npcState == NPCState::NonAgressive) ally->StartChasing();
            }
        }
        auto* pc = player->GetComponent<PlayerControllerBase>();
        // The hook takes a change of health, so damage goes in as a negative number: 15 damage is
        // passed as -15, while the floating text shows the plain amount.
        if (pc)
            if (auto& fn = NPCBase::Hooks().modifyPlayerHealth) fn(*pc, -damageToDeal, this);
        ShowFloatingText(DamageText(damageToDeal), nullptr, engine::Color{1, 0, 0, 1});
        return;
    }
    if (!trigger->objectsInsideTrigger.empty())
        CheckForEnemiesInTriggerAndDamageThem(trigger, NpcTeam::Blue, damageToDeal,
                                              engine::Color{1, 0, 0, 1});
}

// A ranged enemy with the player in its front trigger holds its ground and asks again after
// kRangedRecheckDelay, for as long as he stays listed. Once he has left, or for a melee enemy
// straight away, DoWeChase decides.
void NPC::DoWeContinueChasing() {
    if (npcAttackType == NPCAttackType::Ranged) {
        ClearObjectsInsideTriggerFromNulls();
        auto* trigger = infrontOfNpcTrigger.Get();
        if (trigger && trigger->ListedPlayer()) {
            // One pending re-check per enemy: a volley's own follow-up replaces a running chain.
            engine().tweens().Kill(RecheckId());
            engine()
                .tweens()
                .DelayedCall(kRangedRecheckDelay, [this] { DoWeContinueChasing(); })
                .SetId(RecheckId())
                .SetTarget(this);
            return;
        }
        DoWeChase();
        return;
    }
    DoWeChase();
}

// A separate id lets the re-check be replaced without stopping the tweens tagged with
// instanceId(), and the other way round. OnDie therefore has to kill both.
std::string NPC::RecheckId() const {
    return "NpcRecheck" + std::to_string(instanceId());
}

// ---- Hits and death ----

void NPC::OnGetHitByEnemy(float damage, engine::GameObject* attacker) {
    // Takes the damage and raises the alarm; this method does not call OnDie itself, and health
    // may drop below 0. The attacker becomes the target before the area is alerted, so if this
    // enemy is woken through that list it already knows whom to chase.
    if (!isAlive) return;
    chasedObject = attacker;
    health -= damage;
    RefreshHpBar();
    AggroOtherNPCsFromNpcArea();
    if (health > 0.0f) PlayHitFlinch();
    if (auto* fx = FXManager::Instance())
        fx->SpawnEffect("npcBloodFx", transform().position(), {}, &gameObject());
    if (auto& fn = NPCBase::Hooks().addQuestProgress) {
        // Hits count toward quests for humanoids only, damage for ships as well. The fraction is
        // dropped: 12.7 damage adds 12.
        if (npcType == NPCType::Humanoid) fn("Hit", 1);
        fn("Damage", static_cast<int32_t>(damage));
    }
}

// The flinch of a landed hit. Where it shares its layer with the attack (the humanoid's upper body),
// a swing under way is not cut short by it.
void NPC::PlayHitFlinch() {
    engine::Animator* anim = animationPlayer.Get();
    if (!anim || !anim->HasParameter(kHitParameter)) return;
    // Looks through the layers for transitions that the hit parameter drives. Example: on layer 1
    // "Hit" is the flinch and "Swing" is playing, so the trigger is not set; with "Hit" itself or
    // no named state playing it is. Layer 0 never holds the flinch back.
    if (const auto& controller = anim->controller())
        for (size_t l = 0; l < controller->layers.size(); ++l)
            for (const auto& t : controller->layers[l].transitions) {
                const bool byHit = std::any_of(t.conditions.begin(), t.conditions.end(),
                                               [](const auto& c) { return c.parameter == kHitParameter; });
                if (!byHit || t.to.empty()) continue;
                const std::string_view playing = anim->GetCurrentStateName(static_cast<int>(l));
                if (!playing.empty() && playing != t.to && l > 0) return;
            }
    anim->SetTrigger(kHitParameter);
}

// Runs its work once: later calls stop at the isAlive test. The flag falls right after the base
// call, and timers and tweens are stopped next, so no pending walk or re-check can act on a dead
// enemy while the rewards are handed out.
void NPC::OnDie() {
    if (!isAlive) return;
    NPCBase::OnDie();
    isAlive = false;
    engine().tweens().Kill(instanceId());
    engine().tweens().Kill(RecheckId());
    CancelInvoke(kChaseTimer);

    if (auto* profile = PlayerProfile::Instance()) {
        // The kill total is stored as text. A missing entry is created first, and a value that
        // cannot be read counts as 0: "41" becomes "42", an unreadable one becomes "1".
        auto entry = profile->GetAttributesAttributeDataByKey(kTotalKillsKey);
        if (!entry) entry = profile->AddAttributeAttributeDataKey(kTotalKillsKey);
        if (entry) {
            const int64_t kills = engine::text::ParseInt64(entry->value).value_or(0) + 1;
            entry->value = std::to_string(kills);
            profile->UpdatePlayerAttributes(entry, false);
        }
    }
    auto& quest = NPCBase::Hooks().addQuestProgress;
    if (npcType == NPCType::Ship) {
        if (auto* fx = FXManager::Instance())
            if (auto* boom =
                    fx->SpawnEffect("onShipDeathFX", transform().position() + engine::Vector3{0, 2, 0}))
                boom->transform().SetLocalScale({8, 8, 8});
        if (quest) quest("ShipKill", 1);
    } else {
        Ragdollify(animationPlayer.Get());
        if (quest) quest("Kill", 1);
    }
    if (auto* profile = PlayerProfile::Instance()) profile->AddExp(xpToGiveOnKilled);
    if (auto* area = npcArea.Get()) area->RemoveNpcOnDeath(this);

    // The object stays in the scene until DespawnNPC removes it, so the main body is taken out of
    // the simulation and its collider switched off; otherwise the dead enemy would go on blocking
    // others.
    if (auto* body = mainRb.Get()) {
        body->isKinematic = true;
        body->useGravity = false;
        if (auto* collider = body->gameObject().GetComponent<engine::Collider>()) collider->SetEnabled(false);
    }
    if (auto* collider = gameObject().GetComponent<engine::Collider>()) collider->SetEnabled(false);
    if (auto* fx = FXManager::Instance())
        fx->SpawnEffect("npcDeath", transform().position(), {}, &gameObject());
    if (auto* canvas = npcCanvas.Get()) {
        if (auto* group = canvas->canvasGroup.Get()) group->alpha = 0.0f;
        canvas->gameObject().SetActive(false);
    }
    if (auto& fn = NPCBase::Hooks().removeFromPlayerFrontTrigger) fn(gameObject());

    float mult = 1.0f;
    if (auto& fn = Hooks().coinsMultiplier) mult = fn();
    // Without a hook the multiplier is 1. It is applied as a whole number: 30 coins at 2.0 make
    // 60. The same sum goes into the drop and the kill log.
    const int32_t cash = countOfSpawnOnDeath * static_cast<int32_t>(mult);
    if (referenceSpawnData.isBoss) {
        DropBossLoot(cash);
    } else if (auto* fx = FXManager::Instance()) {
        fx->SpawnPickupsAtPosition(pickupBaseThatGetsSpawnedOnDeath, 1, transform().position(), 3.0f, 0.5f,
                                   true, cash);
    }
    if (auto& fn = Hooks().logKillEvent)
        fn(xpToGiveOnKilled, cash, npcType == NPCType::Ship ? "ShipKill" : "HumanoidKill");
    // The allies choose anew only now, when this enemy is already marked dead and off its area's
    // list, so their search meets the current state.
    if (auto& alliesFn = Hooks().allies)
        if (auto& chase = Hooks().allyDoWeChase)
            for (auto* ally : alliesFn())
                if (ally) chase(*ally);
    // The movement is relative: a ship at height 2 sinks to -26 within 5 seconds. It starts after
    // the Kill calls above, which are made before any sinking begins.
    if (npcType == NPCType::Ship)
        engine().tweens().LocalMove(transform(), {0, -28, 0}, 5.0f).SetRelative(true);
    if (auto* manager = NPCManager::Instance()) manager->DespawnNPC(this, kDespawnDelay);
    if (auto* o = outline.Get()) o->SetEnabled(false);
}

// In a dungeon the drop is a chest whatever the spawn data says, and the gate hook is called.
// Elsewhere the carryable type decides between two templates; with any type other than Skulls or
// Chest nothing is dropped, though the chest station is still switched on at the end.
void NPC::DropBossLoot(int32_t cash) {
    auto* gm = TavrinGameManager::Instance();
    const Area area = gm ? gm->activeArea : Area::Area1;
    const bool dungeon = area == Area::Dungeon1 || area == Area::Dungeon2;
    std::string drop;
    if (dungeon) {
        drop = pickupBaseChest;
        if (auto& fn = Hooks().openGate) fn();
        if (auto& fn = Hooks().logLevelFinishEvent) fn(true, false);
    } else if (referenceSpawnData.OnDieCarryableTypeGiven == CarryableType::Skulls) {
        drop = pickupBaseThatGetsSpawnedOnDeath;
        if (area == Area::Area2) {
            // The key holds the area's name and is written at the first such kill, so the prompt
            // is not started again while these prefs exist. Without prefs it is not started at
            // all.
            const std::string key = std::string(kRatingPromptPrefix) + std::string(AreaName(area));
            if (auto* prefs = engine::Prefs::Current(); prefs && !prefs->HasKey(key)) {
                if (auto& fn = Hooks().startReviewPrompt) fn();
                prefs->SetInt(key, 1);
            }
        }
    } else if (referenceSpawnData.OnDieCarryableTypeGiven == CarryableType::Chest) {
        drop = pickupBaseThatGetsSpawnedOnDeathBoss;
    }
    if (!drop.empty()) {
        auto* dropped = engine::Instantiate(scene(), drop, transform().position());
        if (dropped) {
            auto* pickup = dropped->GetComponentInChildren<PickupBase>(true);
            // Only a cash pickup takes its amount from the kill; other types keep the amount set
            // in their template.
            if (pickup && pickup->pickupCarryableType == CarryableType::Cash) pickup->amountToGive = cash;
            const float yaw = engine::Random::Global().Range(0.0f, 360.0f);
            dropped->transform().SetRotation(engine::Quaternion::Euler(0, yaw, 0));
            // While the player steers a boat the drop is enlarged to 4.5 in each direction; on
            // foot it keeps the template's scale.
            auto* pc = PlayerBase();
            if (pc && pc->pcType == PlayerControllerType::Boat)
                dropped->transform().SetLocalScale({4.5f, 4.5f, 4.5f});
            if (auto* chest = dropped->GetComponentInChildren<ChestPickup>(true))
                chest->Init(referenceSpawnData.chestTierThisUnitGivesOnDeath);
        }
    }
    // The station is switched on after a boss's death outside the dungeons, even if there was no
    // drop or the template could not be created.
    if (!dungeon && gm)
        if (auto* station = gm->chestPoiForBoss.Get()) station->gameObject().SetActive(true);
}

// ---- Registration ----

void RegisterNpcComponents() {
    // Makes the component types known and then fills the hooks through which the area code reaches
    // enemies. It has to run before an area spawns anything, since these hooks are what finds and
    // sets up the enemy in a new copy.
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<NPC>();
    registry.Register<NPCCanvas>();
    registry.Register<InfrontOfNPCTrigger>();
    registry.Register<MoveToTransform>();
    registry.Register<DamagePlayerOnContact>();
    registry.Register<MoveToRandomSpotEnterTrigger>();

    // The hooks trade in plain engine::Component, so the area code needs no knowledge of NPC. Each
    // one that takes a component casts it back, and a component of another type makes the call do
    // nothing or return null.
    auto& area = GetNpcAreaHooks();
    area.findEnemy = [](engine::GameObject& copy) -> engine::Component* {
        return copy.GetComponentInChildren<NPC>(true);
    };
    area.initEnemy = [](engine::Component& npc, const SpawnDataNPC& data) {
        // The result of Init is not passed on: an enemy whose set-up failed stays in the scene,
        // and Init has already logged the reason.
        if (auto* e = dynamic_cast<NPC*>(&npc)) e->Init(data);
    };
    area.setEnemyArea = [](engine::Component& npc, NpcArea* a) {
        if (auto* e = dynamic_cast<NPC*>(&npc)) e->npcArea = a;
    };
    area.makeShip = [](engine::Component& npc) {
        if (auto* e = dynamic_cast<NPCBase*>(&npc)) e->npcType = NPCType::Ship;
    };
    area.setRandomWaypointSpotOnSpawn = [](engine::Component& npc, NpcArea& a) {
        if (auto* e = dynamic_cast<NPC*>(&npc)) e->SetRandomWaypointSpotOnSpawn(&a);
    };
    area.onEnteredChaseBounds = [](engine::Component& npc, engine::GameObject& chased) {
        if (auto* e = dynamic_cast<NPC*>(&npc)) e->OnEnteredChaseBounds(&chased);
    };
    area.onExitedAreaBounds = [](engine::Component& npc, engine::Transform* center) {
        if (auto* e = dynamic_cast<NPC*>(&npc)) e->OnExitedAreaBounds(center);
    };
    area.clearFrontTrigger = [](engine::Component& npc) {
        // The cast goes to NPCBase and not to NPC, so this works for every character built on the
        // base, not just for enemies.
        if (auto* e = dynamic_cast<NPCBase*>(&npc))
            if (auto* t = e->infrontOfNpcTrigger.Get()) t->objectsInsideTrigger.clear();
    };
    area.allyOfCollider = [](const engine::Collider& c) -> engine::Component* {
        auto* npc = c.gameObject().GetComponentInParent<NPCBase>();
        return npc && npc->npcTeam == NpcTeam::Blue ? npc : nullptr;
    };
    area.enemyOfMainCollider = [](const engine::Collider& c) -> engine::Component* {
        auto* npc = c.gameObject().GetComponentInParent<NPC>();
        if (!npc) return nullptr;
        auto* body = npc->mainRb.Get();
        // An enemy has several colliders, such as its front trigger. Only the one on the main
        // body's object counts, or on the enemy's own object when there is no main body, so a part
        // reaching over a border is not taken for the enemy itself.
        const bool main =
            body ? &body->gameObject() == &c.gameObject() : &npc->gameObject() == &c.gameObject();
        return main ? npc : nullptr;
    };
    area.canvasObject = [](engine::Component& npc) -> engine::GameObject* {
        auto* e = dynamic_cast<NPCBase*>(&npc);
        return e && e->npcCanvas ? &e->npcCanvas->gameObject() : nullptr;
    };
    area.exclamationMark = [](engine::Component& npc) -> engine::GameObject* {
        auto* e = dynamic_cast<NPCBase*>(&npc);
        auto* c = e ? e->npcCanvas.Get() : nullptr;
        return c && c->exlamationMarkCanvasGroup ? &c->exlamationMarkCanvasGroup->gameObject() : nullptr;
    };
    // Gives the player's code the parent of the look now in use. Null comes back for an object
    // without an NPCBase, and for a character with no active look.
    PlayerControllerBase::Hooks().npcMeshParent = [](engine::GameObject& npc) -> engine::GameObject* {
        auto* e = npc.GetComponent<NPCBase>();
        auto* mesh = e ? e->activeNPCMesh() : nullptr;
        return mesh ? mesh->meshParent.Get() : nullptr;
    };
}

}  // namespace tavrin
