/*
 * Turns spawn records into live enemies and later removes characters together with everything that
 * was created for them. A spawn copies a template, finds the enemy on it through the NpcAreaHooks
 * and records the pair of enemy and copy root; a delayed despawn takes that record back to know
 * which object to destroy. Init loads the level table before it restores allies and starts the
 * waiting areas, while an earlier spawn loads the table on demand. The hooks registered at the end
 * let the game manager drive this without holding a manager or an area.
 */
#include "game/characters/npc_manager.h"

#include <algorithm>
#include <array>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "engine/scene/instantiate.h"
#include "engine/text/format.h"
#include "engine/text/random.h"
#include "game/characters/criminal_rush.h"
#include "game/characters/npc_area.h"
#include "game/characters/npc_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/fx_manager.h"
#include "game/persistence/csv_reader.h"

namespace tavrin {

// A function-local static: one hook shared by all managers, created on first use and empty until
// something is plugged in.
std::function<void(NPCManager&)>& NPCManager::SpawnAlliedNpcHook() {
    static std::function<void(NPCManager&)> hook;
    return hook;
}

void NPCManager::VisitFields(engine::FieldVisitor& v) {
    v("npcTemplate", npcTemplate);
    v("npcTemplateSkeletons", npcTemplateSkeletons);
    v("npcTemplateWolf", npcTemplateWolf);
    v("npcTemplateGhost", npcTemplateGhost);
    v("npcTemplateTentacle", npcTemplateTentacle);
    v("npcTemplatePlant", npcTemplatePlant);
    v("killedNPCCount", killedNPCCount);
    v("removedAllyCount", removedAllyCount);
    v("allyNpcIdPairs", allyNpcIdPairs);
    v("csvFileName", csvFileName);
    v("npcLevels", npcLevels);
}

// initialized_ is already true when the waiting areas run their Init, so an area that asks gets
// the right answer.
void NPCManager::Init() {
    LoadData();
    if (auto& spawnAllies = SpawnAlliedNpcHook()) spawnAllies(*this);
    initialized_ = true;
    // The list is moved out first, so an area deferred during the loop goes into a fresh list and
    // does not disturb the iteration. Areas that are destroyed or inactive by now are dropped.
    auto deferred = std::move(deferredAreas_);
    deferredAreas_.clear();
    for (auto& ref : deferred)
        if (NpcArea* area = ref.Get(); area && area->isActiveAndEnabled()) area->Init();
}

// The flag is set even if no rows come back, so EnsureLevelsLoaded does not read the file again at
// every spawn. Init calls this unconditionally, so a table loaded early is rebuilt then.
void NPCManager::LoadData() {
    levelsLoaded_ = true;
    npcLevels.clear();
    for (const CsvRow& row : CSVReader::Read(csvFileName)) {
        NPCLevel level;
        level.level = row.Int("level").value_or(0);
        level.npcHealth = row.Float("npcHealth").value_or(0.0f);
        level.npcDamageMelee = row.Float("npcDamageMelee").value_or(0.0f);
        level.npcDamageRanged = row.Float("npcDamageRanged").value_or(0.0f);
        level.npcDamageMeleeBoss = row.Float("npcDamageMeleeBoss").value_or(0.0f);
        level.npcDamageRangedBoss = row.Float("npcDamageRangedBoss").value_or(0.0f);
        level.npcShipDamage = row.Float("npcShipDamage").value_or(0.0f);
        level.xpOnKilled = row.Int("xpOnKilled").value_or(0);
        level.cashOnKilled = row.Int("cashOnKilled").value_or(0);
        npcLevels.push_back(level);
    }
}

void NPCManager::EnsureLevelsLoaded() {
    if (!levelsLoaded_) LoadData();
}

// The pointer leads into npcLevels and is valid only until the table is next reloaded or changed.
// There is no nearest-level fallback.
const NPCLevel* NPCManager::FindLevel(int32_t level) const {
    auto it = std::find_if(npcLevels.begin(), npcLevels.end(),
                           [level](const NPCLevel& l) { return l.level == level; });
    return it == npcLevels.end() ? nullptr : &*it;
}

const std::string& NPCManager::TemplateFor(NPCEnemyType type) const {
    static const std::string none;
    // The order must follow the numeric values of NPCEnemyType: Wolf is 2 and picks the third
    // entry. A new type needs an entry here and a larger array size.
    const std::array<const std::string*, 6> templates{&npcTemplate,         &npcTemplateSkeletons,
                                                      &npcTemplateWolf,     &npcTemplateGhost,
                                                      &npcTemplateTentacle, &npcTemplatePlant};
    const auto index = static_cast<int32_t>(type);
    if (index < 0 || index >= static_cast<int32_t>(templates.size())) return none;
    return *templates[static_cast<size_t>(index)];
}

engine::Component* NPCManager::SpawnEnemyNPCSpawnData(NpcArea* na, engine::GameObject* _transform,
                                                      const SpawnDataNPC& data) {
    if (!_transform) return nullptr;
    // Areas may spawn before the game start reached Init: the enemy reads its row during its Init.
    EnsureLevelsLoaded();
    const std::string& templateName = TemplateFor(data.npcEnemyType);
    if (templateName.empty()) {
        spdlog::error("NPCManager: no template for enemy type {}", static_cast<int32_t>(data.npcEnemyType));
        return nullptr;
    }
    engine::GameObject* copy =
        engine::Instantiate(_transform->scene(), templateName, _transform->transform().position(),
                            engine::Quaternion{}, _transform);
    if (!copy) return nullptr;

    // The range's upper end is exclusive, hence the + 1 that lets 9999 be drawn. Numbers can
    // repeat, so the name is no unique key.
    const int number = engine::Random::Global().Range(0, kNameNumberMax + 1);
    // Number 42 with charId "npcLevel", level 3 and no boss gives "NPC 42 CharId:npcLevel //
    // Level:3 // isBoss:False".
    const std::array<engine::text::FormatArg, 4> args{number, data.charId, data.npcLevel,
                                                      data.isBoss ? "True" : "False"};
    copy->SetName(engine::text::FormatWithArgs(kNameFormat, args));

    const auto& hooks = GetNpcAreaHooks();
    engine::Component* npc = hooks.findEnemy ? hooks.findEnemy(*copy) : nullptr;
    // Also reached when the findEnemy hook is not plugged in. The copy is destroyed so that no
    // ownerless object stays under the spawn point.
    if (!npc) {
        spdlog::error("NPCManager: the template \"{}\" has no enemy component", templateName);
        copy->scene().Destroy(copy);
        return nullptr;
    }
    RememberSpawnedCopy(npc, copy);
    if (hooks.initEnemy) hooks.initEnemy(*npc, data);
    // The area is assigned after the enemy's Init, so that Init cannot rely on it.
    if (hooks.setEnemyArea) hooks.setEnemyArea(*npc, na);
    return npc;
}

// Pairs whose character or copy has vanished are purged on each call, which keeps the list from
// growing with characters removed by other means.
void NPCManager::RememberSpawnedCopy(engine::Component* npc, engine::GameObject* copyRoot) {
    std::erase_if(spawnedCopies_, [](const SpawnedCopy& c) { return !c.npc || !c.root; });
    if (npc && copyRoot) spawnedCopies_.push_back(SpawnedCopy{npc, copyRoot});
}

// Hands the record out once and erases it. Null means either no record or a root that is already
// gone; the caller treats both alike.
engine::GameObject* NPCManager::TakeSpawnedCopy(engine::Component* npc) {
    auto it = std::find_if(spawnedCopies_.begin(), spawnedCopies_.end(),
                           [npc](const SpawnedCopy& c) { return c.npc.Get() == npc; });
    if (it == spawnedCopies_.end()) return nullptr;
    engine::GameObject* root = it->root.Get();
    spawnedCopies_.erase(it);
    return root;
}

// Counting happens before the null check, so a null character still counts, and as an enemy: 5
// removals of which 2 are Blue leave EnemyRemovals at 3.
void NPCManager::DespawnNPC(engine::Component* npcToDespawn, float delay) {
    ++killedNPCCount;
    if (!npcToDespawn) return;
    if (const auto* character = dynamic_cast<const NPCBase*>(npcToDespawn);
        character && character->npcTeam == NpcTeam::Blue)
        ++removedAllyCount;
    // Both the character and this manager may disappear during the delay, so the callback holds
    // references instead of raw pointers.
    engine::Ref<engine::Component> npcRef(npcToDespawn);
    engine::Ref<NPCManager> self(this);
    engine().tweens().DelayedCall(delay, [npcRef, self] {
        engine::Component* npc = npcRef.Get();
        if (!npc || npc->IsDestroying()) return;
        engine::GameObject& object = npc->gameObject();
        const auto& hooks = GetNpcAreaHooks();
        engine::GameObject* canvas = hooks.canvasObject ? hooks.canvasObject(*npc) : nullptr;
        engine::GameObject* mark = hooks.exclamationMark ? hooks.exclamationMark(*npc) : nullptr;
        const engine::Vector3 position = object.transform().position();

        object.SetActive(false);
        if (FXManager* fx = FXManager::Instance()) fx->SpawnEffect("npcDespawn", position);
        auto& tweens = npc->engine().tweens();
        // Tweens may be keyed by the component, an object or its transform; all are stopped before
        // destruction so that none goes on driving a removed target.
        tweens.KillTarget(npc);
        for (engine::GameObject* target : {&object, canvas, mark}) {
            if (!target) continue;
            tweens.KillTarget(target);
            tweens.KillTarget(target->transform());
        }

        // The copy made at spawn; a character that was not spawned here goes with its parent object
        // unless that is a spawn point (which must never be removed), else alone.
        engine::GameObject* root = self ? self->TakeSpawnedCopy(npc) : nullptr;
        if (!root) {
            engine::GameObject* parent = object.parent();
            // A spawn point is recognised by its own parent being some area's spawnPointParent.
            // Requiring that grandparent to exist stops a top-level parent from matching an area
            // whose spawnPointParent is unset, as null would equal null.
            const bool parentIsSpawnPoint =
                parent && parent->parent() &&
                std::any_of(parent->scene().components().begin(), parent->scene().components().end(),
                            [&](engine::Component* c) {
                                auto* area = dynamic_cast<NpcArea*>(c);
                                return area && area->spawnPointParent.Get() == parent->parent();
                            });
            root = parent && !parentIsSpawnPoint ? parent : &object;
        }
        engine::Scene& scene = object.scene();
        scene.Destroy(npc);
        if (canvas) scene.Destroy(canvas);
        scene.Destroy(root);
    });
}

// Ignoring an area already in the list makes Init start it only once.
void NPCManager::DeferAreaInit(NpcArea* area) {
    if (!area) return;
    for (const auto& ref : deferredAreas_)
        if (ref.Get() == area) return;
    deferredAreas_.emplace_back(area);
}

void RegisterNpcAreaComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<NpcArea>();
    registry.Register<NpcAreaTrigger>();
    registry.Register<NPCManager>();
    registry.Register<CriminalRush>();

    auto& hooks = TavrinGameManager::Hooks();
    // The manager is looked up at call time, not captured, so the hook works with whichever scene
    // is loaded and does nothing without one.
    hooks.npcManagerInit = [] {
        if (NPCManager* manager = NPCManager::Instance()) manager->Init();
    };
    hooks.sendNpcsBackToTheirAreas = [] {
        engine::Engine* e = engine::Engine::Current();
        if (!e) return;
        for (NpcArea* area : e->FindObjectsOfType<NpcArea>()) area->SendNpcsBack();
    };
}

}  // namespace tavrin
