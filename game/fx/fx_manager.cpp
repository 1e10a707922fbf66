// The effects manager: sound effects on copies of a template source, effect templates by slot, loot
// scattering.
#include "game/fx/fx_manager.h"

#include <array>
#include <utility>

#include <spdlog/spdlog.h>

#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/tween.h"
#include "engine/scene/instantiate.h"
#include "engine/text/random.h"
#include "game/carry/pickup_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/fx/music_player.h"
#include "game/fx/outline_highlight.h"
#include "game/player/player_controller_base.h"
#include "game/progression/player_profile.h"

namespace tavrin {

namespace {

using Slot = std::string FXManager::*;
// Sounds and effects are both made by copying templates. PlaySoundFX clones the template audio
// source and attaches a SoundCopy, which removes the clone once playback stops; SpawnEffect
// resolves a name through this table and schedules removal by lifetime. Both
// SpawnPickupsAtPosition overloads pass their copies to Scatter, which enlarges, turns and tosses
// them and delays their collection. The table also drives VisitFields, so an entry's text is both
// the visited field name and the name SpawnEffect accepts. Its size must match its entries: a
// larger number would leave null member pointers for VisitFields to follow.
constexpr std::array<std::pair<std::string_view, Slot>, 21> kEffectSlots{{
    {"summonAbilityTemplate", &FXManager::summonAbilityTemplate},
    {"aoeAbilityTemplate", &FXManager::aoeAbilityTemplate},
    {"cannonAbilityTemplate", &FXManager::cannonAbilityTemplate},
    {"lavaAbilityTemplate", &FXManager::lavaAbilityTemplate},
    {"damagePlayerOnContactTemplate", &FXManager::damagePlayerOnContactTemplate},
    {"confettiBlast", &FXManager::confettiBlast},
    {"npcSpawn", &FXManager::npcSpawn},
    {"npcAllySpawn", &FXManager::npcAllySpawn},
    {"npcDespawn", &FXManager::npcDespawn},
    {"npcHit", &FXManager::npcHit},
    {"npcDeath", &FXManager::npcDeath},
    {"npcBloodFx", &FXManager::npcBloodFx},
    {"npcBulletBig", &FXManager::npcBulletBig},
    {"playerGunBullet", &FXManager::playerGunBullet},
    {"onPlayerHitByGunFX", &FXManager::onPlayerHitByGunFX},
    {"onShipHitFX", &FXManager::onShipHitFX},
    {"onShipDeathFX", &FXManager::onShipDeathFX},
    {"walkingDust", &FXManager::walkingDust},
    {"lootGlow", &FXManager::lootGlow},
    {"lootGlowGreen", &FXManager::lootGlowGreen},
    {"cashPickup", &FXManager::cashPickup},
}};

// Whether the active player is the ship: the game manager's controller, or, while the sea has none (a
// ship being replaced), the game manager's area. A scene without a game manager asks its controller.
bool PlayerIsShip(engine::Engine& engine) {
    if (const TavrinGameManager* gm = TavrinGameManager::Instance()) {
        // A controller that is set decides alone: one that is not a Boat gives false even in
        // OpenSeaWater. The area counts only while pcBase is empty.
        if (const PlayerControllerBase* pc = gm->pcBase.Get())
            return pc->pcType == PlayerControllerType::Boat;
        return gm->activeArea == Area::OpenSeaWater;
    }
    const auto* pc = engine.FindObjectOfType<PlayerControllerBase>();
    return pc && pc->pcType == PlayerControllerType::Boat;
}

}  // namespace

void FXManager::VisitFields(engine::FieldVisitor& v) {
    for (const auto& [name, slot] : kEffectSlots) v(name, this->*slot);
    v("audioSource", audioSource);
    v("levelMusic", levelMusic);
    v("playMusic", playMusic);
    v("musicVolume", musicVolume);
    v("badgePickupSound", badgePickupSound);
    v("cashInSound", cashInSound);
    v("spendCashSound", spendCashSound);
    v("swordSound", swordSound);
    v("keySound", keySound);
    v("levelUpSound", levelUpSound);
    v("lighthouseUnlockSound", lighthouseUnlockSound);
    v("yarr", yarr);
    v("summonSound", summonSound);
    v("lavaSound", lavaSound);
}

// Matches names exactly and returns a pointer into this object, so it lives as long as the manager
// and shows later changes to the field. A known slot with no template gives a pointer to an empty
// string, not null, which lets SpawnEffect tell it from an unknown name.
const std::string* FXManager::EffectSlot(std::string_view slot) const {
    for (const auto& [name, member] : kEffectSlots)
        if (name == slot) return &(this->*member);
    return nullptr;
}

// The returned source belongs to a copy that SoundCopy destroys after playback, so callers must
// not hold the raw pointer beyond that.
engine::AudioSource* FXManager::PlaySoundFX(std::string_view clip, float volume) {
    // Without a profile the setting counts as on and the sound plays.
    if (const PlayerProfile* profile = PlayerProfile::Instance())
        if (!profile->player.gameSettings.isSFX) return nullptr;
    // The clip is looked up before any object is created, so a bad name leaves nothing behind in
    // the scene.
    engine::AudioClipPtr data = clip.empty() ? nullptr : engine::AudioClips::Get(clip);
    if (!data) {
        spdlog::warn("PlaySoundFX: no clip \"{}\"; nothing played", clip);
        return nullptr;
    }
    spdlog::info("{}{}", kPlaySoundLog, clip);
    engine::GameObject* copy = nullptr;
    if (engine::AudioSource* original = audioSource.Get()) {
        // The clone takes the whole object that holds the template source, and is activated
        // because the template may be kept inactive.
        copy = engine::Instantiate(&original->gameObject(), &gameObject());
        if (copy) copy->SetActive(true);
    }
    // Reached when no template source is set or when cloning it failed.
    if (!copy) {
        copy = scene().CreateObject("SoundFX", &gameObject());
        copy->AddComponent<engine::AudioSource>()->playOnAwake = false;
    }
    auto* source = copy->GetComponent<engine::AudioSource>();
    if (!source) source = copy->AddComponent<engine::AudioSource>();
    source->SetEnabled(true);
    // A looping copy would never stop playing, so SoundCopy would never destroy it.
    source->loop = false;
    source->volume = volume;
    source->SetClip(data);
    source->Play();
    // SoundCopy destroys its object at the next LateUpdate if its source is empty, so the source
    // has to be set right here.
    copy->AddComponent<SoundCopy>()->source = source;
    return source;
}

engine::AudioSource* FXManager::PlaySwordSound(float volume) {
    if (swordSound.empty()) {
        spdlog::warn("PlaySoundFX: swordSound has no clips; nothing played");
        return nullptr;
    }
    // The index relies on Range leaving out its upper bound: with three clips, Range(0, 3) must
    // give 0, 1 or 2. The draw comes before the sound setting is checked, so the shared random
    // sequence advances even when effects are off.
    const int index = engine::Random::Global().Range(0, static_cast<int>(swordSound.size()));
    return PlaySoundFX(swordSound[static_cast<size_t>(index)], volume);
}

void SoundCopy::LateUpdate() {
    engine::AudioSource* s = source.Get();
    if (!s || !s->isPlaying()) scene().Destroy(&gameObject());
}

engine::GameObject* FXManager::SpawnEffect(std::string_view slotOrTemplate, engine::Vector3 position,
                                           engine::Quaternion rotation, engine::GameObject* parent,
                                           float lifetime) {
    // A slot name wins over a template of the same name; text that matches no slot is taken as a
    // template name.
    const std::string* slot = EffectSlot(slotOrTemplate);
    const std::string name = slot ? *slot : std::string(slotOrTemplate);
    if (name.empty()) {
        spdlog::warn("FXManager: the effect slot {} is empty", slotOrTemplate);
        return nullptr;
    }
    // A parent may be in another scene, so the effect is created in the parent's scene and its
    // removal is scheduled with the scene it ended up in.
    engine::GameObject* effect =
        engine::Instantiate(parent ? parent->scene() : scene(), name, position, rotation, parent);
    // A lifetime of 0 still schedules removal; with a negative one the caller has to destroy the
    // effect.
    if (effect && lifetime >= 0) effect->scene().Destroy(effect, lifetime);
    return effect;
}

std::vector<engine::GameObject*> FXManager::SpawnPickupsAtPosition(
    std::string_view droppableObj, int32_t count, engine::Vector3 worldPosition, float randomStrength,
    float timeForPickupToActivate, bool shouldGoToInventory, int32_t amountToGive) {
    std::vector<engine::GameObject*> out;
    for (int32_t i = 0; i < count; ++i) {
        engine::GameObject* item = engine::Instantiate(scene(), droppableObj, worldPosition);
        // A failed copy ends the loop, so the result can be shorter than count. A count of zero or
        // less gives an empty list.
        if (!item) break;
        Scatter(item, worldPosition, randomStrength, timeForPickupToActivate, shouldGoToInventory,
                amountToGive);
        out.push_back(item);
    }
    return out;
}

std::vector<engine::GameObject*> FXManager::SpawnPickupsAtPosition(
    engine::GameObject* droppableObj, int32_t count, engine::Vector3 worldPosition, float randomStrength,
    float timeForPickupToActivate, bool shouldGoToInventory, int32_t amountToGive) {
    std::vector<engine::GameObject*> out;
    for (int32_t i = 0; i < count; ++i) {
        engine::GameObject* item = engine::Instantiate(droppableObj, worldPosition);
        if (!item) break;
        // The original may be an inactive object kept in the scene as a model, so each copy is
        // switched on; the original itself is neither moved nor returned.
        item->SetActive(true);
        Scatter(item, worldPosition, randomStrength, timeForPickupToActivate, shouldGoToInventory,
                amountToGive);
        out.push_back(item);
    }
    return out;
}

void FXManager::Scatter(engine::GameObject* item, engine::Vector3 worldPosition, float randomStrength,
                        float timeForPickupToActivate, bool shouldGoToInventory, int32_t amountToGive) {
    engine::Random& random = engine::Random::Global();
    engine::Transform& t = item->transform();
    t.SetPosition(worldPosition);
    // The factors multiply the item's own scale: an item of scale 1 becomes 1.25, and 1.25 * 4.5 =
    // 5.625 when the player is the ship.
    t.SetLocalScale(t.localScale() * kScatterScale);
    // A random turn about the vertical axis (the rotation stays a unit quaternion).
    t.SetRotation(engine::Quaternion::Euler(0, random.Range(0.0f, 360.0f), 0) * t.rotation());
    if (PlayerIsShip(engine())) t.SetLocalScale(t.localScale() * kShipScatterScale);
    // The two offsets are drawn independently, so items land in a square, not a circle: a strength
    // of 2 allows up to 2 along each axis, about 2.83 at a corner.
    const float dx = random.Range(-randomStrength, randomStrength);
    const float dz = random.Range(-randomStrength, randomStrength);
    engine().tweens().Jump(t, {worldPosition.x + dx, worldPosition.y + kScatterHeight, worldPosition.z + dz},
                           kScatterJumpPower, 1, kScatterJumpDuration);
    auto* pickup = item->GetComponent<PickupBase>();
    // An item without a pickup component is still scaled and tossed; only the delayed activation
    // is left out.
    if (!pickup) return;
    // Switched off so that the item cannot be collected in flight; the delayed call below is what
    // switches it on again.
    pickup->SetEnabled(false);
    pickup->shouldGoToInventory = shouldGoToInventory;
    pickup->amountToGive = amountToGive;
    // Real time, so loot lands and becomes collectable while the game is paused too; the call dies with
    // the item.
    engine()
        .tweens()
        .DelayedCall(timeForPickupToActivate,
                     [ref = engine::Ref<PickupBase>(pickup)] {
                         // The component can be removed while its item lives on, a case SetTarget
                         // does not cover, so the Ref is checked again here.
                         if (PickupBase* p = ref.Get()) p->SetEnabled(true);
                     })
        .SetTarget(engine::Ref<engine::Object>(item));
}

void RegisterFxComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<FXManager>();
    registry.Register<SoundCopy>();
    registry.Register<MusicPlayer>();
    registry.Register<OutlineHighlight>();
}

}  // namespace tavrin
