// The scene's registry of effect templates and sound clips, and the one place that plays a sound effect
// or scatters loot into the world.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace tavrin {

class FXManager : public engine::Component, public engine::SceneSingleton<FXManager> {
    ENGINE_COMPONENT(FXManager)

  public:
    static constexpr std::string_view kPlaySoundLog = "PlaySoundFX:";
    // Volumes the callers pass.
    static constexpr float kLavaVolume = 0.3f;
    static constexpr float kSummonVolume = 0.3f;
    static constexpr float kYarrVolume = 0.7f;
    static constexpr float kBadgePickupVolume = 1.0f;
    static constexpr float kSpendCashVolume = 1.0f;
    static constexpr float kCashInVolume = 1.0f;
    static constexpr float kEnemySwordVolume = 0.2f;
    static constexpr float kPlayerSwordVolume = 0.4f;
    static constexpr float kLevelUpVolume = 0.8f;
    static constexpr float kLighthouseUnlockVolume = 1.0f;
    static constexpr float kKeyVolume = 0.6f;
    // Scattering.
    static constexpr float kScatterScale = 1.25f;
    static constexpr float kShipScatterScale = 4.5f;
    static constexpr float kScatterJumpPower = 5.0f;
    static constexpr float kScatterJumpDuration = 0.25f;
    static constexpr float kScatterHeight = 0.1f;
    // How long an effect spawned by SpawnEffect lives when the caller gives no lifetime.
    static constexpr float kDefaultEffectLifetime = 3.0f;

    // Effect templates, by template name (templates/NAME.json).
    std::string summonAbilityTemplate, aoeAbilityTemplate, cannonAbilityTemplate, lavaAbilityTemplate;
    std::string damagePlayerOnContactTemplate;
    std::string confettiBlast;
    std::string npcSpawn, npcAllySpawn, npcDespawn, npcHit, npcDeath, npcBloodFx, npcBulletBig;
    std::string playerGunBullet, onPlayerHitByGunFX, onShipHitFX, onShipDeathFX;
    std::string walkingDust;
    std::string lootGlow, lootGlowGreen;
    std::string cashPickup;
    // The source every sound effect is copied from; without one a plain sound-effect source is made.
    engine::Ref<engine::AudioSource> audioSource;
    // Background music (a clip name), whether the scene has music, and its volume 0..1.
    std::string levelMusic;
    bool playMusic = true;
    float musicVolume = 0.5f;
    // Sound-effect clips, by clip name.
    std::string badgePickupSound, cashInSound, spendCashSound;
    std::vector<std::string> swordSound;
    std::string keySound, levelUpSound, lighthouseUnlockSound, yarr, summonSound, lavaSound;

    void VisitFields(engine::FieldVisitor& v) override;

    // Plays `clip` once at `volume` on a copy of the audio-source template under this object, unless the
    // profile's sound effects are off (then nothing, not even the log line). The copy is destroyed when
    // its clip ends. An empty or unknown clip is logged and skipped. Returns the copy, or null.
    engine::AudioSource* PlaySoundFX(std::string_view clip, float volume);
    // A random clip of swordSound; an empty list is logged and skipped.
    engine::AudioSource* PlaySwordSound(float volume);

    // Scatters `count` copies of the template `droppableObj` around `worldPosition` (see the .cpp). The
    // pickup component of each copy is off until `timeForPickupToActivate` s of real time have passed.
    // Returns the copies.
    std::vector<engine::GameObject*> SpawnPickupsAtPosition(std::string_view droppableObj, int32_t count,
                                                            engine::Vector3 worldPosition,
                                                            float randomStrength,
                                                            float timeForPickupToActivate,
                                                            bool shouldGoToInventory, int32_t amountToGive);
    // The same with an object of the scene as the original.
    std::vector<engine::GameObject*> SpawnPickupsAtPosition(engine::GameObject* droppableObj, int32_t count,
                                                            engine::Vector3 worldPosition,
                                                            float randomStrength,
                                                            float timeForPickupToActivate,
                                                            bool shouldGoToInventory, int32_t amountToGive);

    // An instance of the effect template named by a slot ("confettiBlast", "npcHit" ...) or, when no slot
    // has that name, of the template itself; at the pose, under `parent`. It is destroyed after
    // `lifetime` s of scaled time (never when lifetime < 0). Null (logged) for an empty slot or a missing
    // template.
    engine::GameObject* SpawnEffect(std::string_view slotOrTemplate, engine::Vector3 position,
                                    engine::Quaternion rotation = {}, engine::GameObject* parent = nullptr,
                                    float lifetime = kDefaultEffectLifetime);
    // The template named in the slot, or null when there is no such slot.
    const std::string* EffectSlot(std::string_view slot) const;

  private:
    void Scatter(engine::GameObject* item, engine::Vector3 worldPosition, float randomStrength,
                 float timeForPickupToActivate, bool shouldGoToInventory, int32_t amountToGive);
};

// Destroys its object once its audio source has stopped playing (sound-effect copies).
class SoundCopy : public engine::Component {
    ENGINE_COMPONENT(SoundCopy)

  public:
    engine::Ref<engine::AudioSource> source;
    void VisitFields(engine::FieldVisitor& v) override { v("source", source); }
    // LateUpdate: the source has finished (or is gone): destroy the object.
    void LateUpdate() override;
};

// Registers FXManager, MusicPlayer, SoundCopy and OutlineHighlight.
void RegisterFxComponents();

}  // namespace tavrin
