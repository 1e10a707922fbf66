// NPCBase: what every non-player character shares (health and bar, chase state and target, the four
// attack cycles, area damage, knockback, rag doll and grey-out), and the seams to the rest of the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "game/characters/npc_base_types.h"

namespace engine {
class Animator;
class Collider;
class GameObject;
class MeshRenderer;
class NavAgent;
class Rigidbody;
class Transform;
}  // namespace engine

namespace tavrin {

class InfrontOfNPCTrigger;
class MoveToRandomSpotEnterTrigger;
class NPCBase;
class NPCCanvas;
class PlayerControllerBase;

// One visual variant of a character, filled in the scene.
struct NPCMesh {
    std::string charId;
    engine::Ref<engine::GameObject> meshParent;
    // Optional texture (a texture name) put on the variant's renderer at Init.
    std::string textureToApply;
    float defaultAgentStoppingDistance = 0.0f;
    float chasePlayerAgentStoppingDistance = 1.0f;
    float defaultAgentRadius = 1.0f;
    float chaseAgentRadius = 2.0f;

    void Fields(engine::FieldVisitor& v) {
        v("charId", charId);
        v("meshParent", meshParent);
        v("textureToApply", textureToApply);
        v("defaultAgentStoppingDistance", defaultAgentStoppingDistance);
        v("chasePlayerAgentStoppingDistance", chasePlayerAgentStoppingDistance);
        v("defaultAgentRadius", defaultAgentRadius);
        v("chaseAgentRadius", chaseAgentRadius);
    }
};

// Calls from the characters into subsystems that plug themselves in (player health, canvas manager,
// missions, NPC manager and areas, allies, services, coin multiplier, boss abilities). Each may be
// empty: the step is then skipped, as it is when that manager is not in the scene.
struct NPCHooks {
    // PlayerHealth.ModifyHealth(amount, isRegen = false, attackingNpc) of the controller.
    std::function<void(PlayerControllerBase& pc, float amount, NPCBase* attackingNpc)> modifyPlayerHealth;
    // CanvasManager.CreateFloatingText under the first view canvas group. `at` null: at the player's
    // health text.
    std::function<void(const std::string& text, engine::Transform* at, engine::Color color, float yOffset)>
        createFloatingText;
    // MissionManager.AddToQuestProgress by QuestType name ("Hit", "Damage", "Kill", "ShipKill").
    std::function<void(const std::string& questType, int32_t progress)> addQuestProgress;
    // Removes the object from the player's weapon front-trigger list.
    std::function<void(engine::GameObject& npc)> removeFromPlayerFrontTrigger;
};

class NPCBase : public engine::Component {
  public:
    static constexpr float kDefaultChaseSpeed = 4.5f;
    static constexpr float kSpecialAttackClockStart = 15.0f;
    static constexpr float kMeleePlaybackSpeed = 1.75f;
    static constexpr float kRangedPlaybackSpeed = 2.5f;
    static constexpr float kMeleeHitMoment = 0.25f;
    // Length of an attack clip when the character has no animator that knows it.
    static constexpr float kDefaultClipLength = 1.0f;
    static constexpr float kCannonJumpPower = 35.0f;
    static constexpr float kKnockbackDistance = 0.75f;
    static constexpr float kKnockbackDuration = 0.05f;
    // Spent cannon balls and impact zones are removed after these real-time delays.
    static constexpr float kCannonBallRemoveDelay = 1.5f;
    static constexpr const char* kShipRotateTweenId = "ShipRotate";
    static constexpr const char* kRagdollLayer = "Ragdolled";
    // The animator parameter that lays a character without rag-doll bodies down when it dies.
    static constexpr const char* kDeadParameter = "Dead";

    static NPCHooks& Hooks();

    NPCBase();
    ~NPCBase() override;

    // ---- Fields, in declaration order ----
    NpcTeam npcTeam = NpcTeam::Red;
    NPCType npcType = NPCType::Humanoid;
    NPCAttackType npcAttackType = NPCAttackType::Melee;
    NPCState npcState = NPCState::NonAgressive;
    engine::Ref<InfrontOfNPCTrigger> infrontOfNpcTrigger;
    bool canBeInteractedWith = false;
    engine::Ref<engine::GameObject> chasedObject;
    std::vector<engine::Ref<engine::MeshRenderer>> meshRenderers;
    // The engine draws skinned parts with mesh renderers too; kept apart as the design lists them.
    std::vector<engine::Ref<engine::MeshRenderer>> skinnedMeshRenderers;
    float agentChaseSpeed = kDefaultChaseSpeed;
    float defaultMoveSpeed = 3.5f;
    float defaultAcceleration = 8.0f;
    float timeUntilNextSpecialAttack = 0.0f;
    float damageToDeal = 0.0f;
    float bulletSpeed = 15.0f;
    int32_t bulletCount = 4;
    std::vector<NPCMesh> npcMeshes;
    // Index into npcMeshes of the variant chosen at Init; -1: none (activeNPCMesh() is null).
    int32_t activeNPCMeshIndex = -1;
    engine::Ref<engine::Rigidbody> mainRb;
    std::vector<engine::Ref<engine::Rigidbody>> ragdollRbs;
    engine::Ref<MoveToRandomSpotEnterTrigger> moveTrigger;
    engine::Ref<engine::NavAgent> agent;
    float health = 100.0f;
    float maxHealth = 100.0f;
    bool isAlive = true;
    bool isMoving = false;
    engine::Ref<NPCCanvas> npcCanvas;
    int32_t xpToGiveOnKilled = 0;

    void VisitFields(engine::FieldVisitor& v) override;

    NPCMesh* activeNPCMesh();
    const NPCMesh* activeNPCMesh() const;
    // Tween id of every delayed call and tween bound to this character (its instance identifier).
    int instanceId() const { return instanceId_; }

    // ---- Virtual operations, in slot order ----
    // Creation hook: hides every variant, sets the agent's wandering speed, winds the boss clock.
    void Awake() override;
    // Base part of Init: a humanoid collects its rag-doll bodies.
    void InitBase();
    virtual void OnDie();
    // Per-frame hook: death check, then the active variant is pinned to local zero.
    void Update() override;
    virtual void Attack(engine::GameObject* /*g*/) {}
    virtual void DoDamage() {}
    virtual void ChaseEnemy() {}
    virtual void OnGetHitByEnemy(float /*damage*/, engine::GameObject* /*attacker*/) {}
    virtual void DoWeContinueChasing() {}
    virtual void StartChasing();
    virtual void StopNpcAtSpot(bool /*doWeContinueChasingLogic*/, bool /*changeStateToNonAgressive*/) {}
    // Teardown: kills the tweens bound to this character and its repeating timers.
    void OnDestroy() override;

    // ---- Operations ----
    void TakeDamage(float damage);
    void RefreshHpBar();
    void SetChasedObject(engine::GameObject* toSet);
    // The attack cycles. Clips are state names of the animator; `controller` is the locomotion state the
    // base layer returns to.
    void MeleeAttack(engine::Animator* animationPlayer, int baseLayer, const std::string& meleeAttackAc,
                     const std::string& controller);
    void RangedAttack(engine::Animator* animationPlayer, int baseLayer, const std::string& rangedAttackAc,
                      const std::string& controller, const std::string& bulletTemplate);
    void RangedAttackWide(engine::Animator* animationPlayer, int baseLayer, const std::string& rangedAttackAc,
                          const std::string& controller, const std::string& bulletTemplate);
    void ShipCannonAttack(const std::string& cannonBallTemplate, engine::Transform* spawnTransform);
    void CheckForEnemiesInTriggerAndDamageThem(InfrontOfNPCTrigger* trigger, NpcTeam team, float damage,
                                               engine::Color colorText);
    void FaceTarget(engine::GameObject* objectToFace);
    engine::Quaternion GetAngleBetweenMeAndEnemy(engine::Vector3 currentTarget) const;
    static engine::Vector3 GetRandomPoint(const engine::Collider& c);
    void KnockbackEffect();
    // Death: the agent stops; rag-doll bodies fall loose and the animator stops, or without bodies an
    // animator with a "Dead" parameter plays the fall.
    void Ragdollify(engine::Animator* animationPlayer);
    void ChangeToGrey();
    void GetMeshRenderers();
    void ClearObjectsInsideTriggerFromNulls();

    // The broadside heading of a ship toward a target: the yaw (0..360) of the rotation that turns the
    // world up axis onto the normalised direction d. 0 when d is along +-z or straight up.
    static float BroadsideYaw(engine::Vector3 direction);
    // "-" followed by the damage truncated to an integer.
    static std::string DamageText(float damage);

  protected:
    // The player's active controller, or null.
    static PlayerControllerBase* PlayerBase();
    // Clip length in seconds at playback speed 1 (the animator's state, else kDefaultClipLength).
    static float ClipLength(engine::Animator* animationPlayer, const std::string& clip);
    // Cross-fades to the state `clip` of `layer` at `speed`; without that state, an animator parameter
    // of that name is pulled as a trigger, and the states its transitions enter play at `speed`.
    static void PlayClip(engine::Animator* animationPlayer, int layer, const std::string& clip, float speed);
    static void ReturnToController(engine::Animator* animationPlayer, int layer,
                                   const std::string& controller);
    // A delayed call of real time bound to this character (teardown kills it by its target).
    void After(float seconds, std::function<void()> fn);
    // The same, also carrying the character's id (walks and returns, which a new chase cancels).
    void AfterWithId(float seconds, std::function<void()> fn);
    static void ShowFloatingText(const std::string& text, engine::Transform* at, engine::Color color);

  private:
    int instanceId_;
    bool greyed_ = false;
};

// Destroys the object after `seconds` of real time (nothing when it is already gone by then).
void DestroyAfterRealTime(engine::GameObject* object, float seconds);

}  // namespace tavrin
