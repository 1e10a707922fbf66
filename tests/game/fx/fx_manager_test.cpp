// The effects manager and the music player on a real scene: sounds follow the settings and leave no
// sources behind, effects spawn by slot and go away, music follows the music setting.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/graphics/particle_system.h"
#include "game/fx/fx_manager.h"
#include "game/fx/music_player.h"
#include "tests/game/carry/carry_fixture.h"

namespace tavrin::test {
namespace {

// Counts the sounds now alive by looking for SoundCopy on the direct children of the manager's
// object. That works because PlaySoundFX puts its copies there; copies placed elsewhere would make
// the zero checks below pass wrongly.
class FxTest : public CarryTest {
  protected:
    size_t SoundCopies(const FXManager& fx) const {
        size_t n = 0;
        for (engine::GameObject* child : fx.gameObject().children())
            n += child->GetComponent<SoundCopy>() ? 1 : 0;
        return n;
    }
};

TEST_F(FxTest, WithSoundEffectsOffNothingIsCreatedOrLogged) {
    FXManager* fx = AddFx();
    profile_->player.gameSettings.isSFX = false;
    log_.Mark();
    // With the setting off the call returns null, so a caller cannot count on getting a source
    // back.
    EXPECT_EQ(fx->PlaySoundFX(fx->badgePickupSound, 1.0f), nullptr);
    EXPECT_TRUE(fx->gameObject().children().empty());
    EXPECT_FALSE(log_.Contains("PlaySoundFX"));
}

TEST_F(FxTest, EachSoundPlaysOnItsOwnCopyThatGoesWhenTheClipEnds) {
    FXManager* fx = AddFx();
    engine::GameObject* templateObject = scene().CreateObject("SfxTemplate");
    auto* templ = templateObject->AddComponent<engine::AudioSource>();
    templ->playOnAwake = false;
    // An unusual value, so that finding it on the copy shows that the template's settings were
    // carried over.
    templ->spatialBlend = 0.25f;
    fx->audioSource = templ;
    // Taken once the template exists, so the later comparison sees just what the sounds themselves
    // left behind.
    const size_t baseline = engine::AudioSystem::Of(*engine_).sourceCount();

    log_.Mark();
    engine::AudioSource* first = fx->PlaySoundFX(fx->badgePickupSound, 0.8f);
    engine::AudioSource* second = fx->PlaySoundFX(fx->spendCashSound, 0.4f);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(log_.Count("PlaySoundFX:test_badge"), 1u);
    // The copy hangs under the manager's own object, which is where SoundCopies looks.
    EXPECT_EQ(&first->gameObject().transform().parent()->gameObject(), &fx->gameObject());
    EXPECT_FLOAT_EQ(first->volume, 0.8f);
    EXPECT_FALSE(first->loop);
    EXPECT_FLOAT_EQ(first->spatialBlend, 0.25f) << "a copy of the template";
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(SoundCopies(*fx), 2u);
    // The refs turn false when their objects are destroyed. The raw pointers must not be used
    // after the next Run.
    engine::Ref<engine::AudioSource> a(first), b(second);

    Run(0.15);  // the 0.1 s clip has ended, the 0.2 s one has not
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    // 0.3 s in all, past the end of the 0.2 s clip too.
    Run(0.15);
    EXPECT_FALSE(b);
    EXPECT_EQ(SoundCopies(*fx), 0u);
    EXPECT_EQ(engine::AudioSystem::Of(*engine_).sourceCount(), baseline) << "no source left behind";
    EXPECT_TRUE(templ->gameObject().activeSelf()) << "the template stays";

    // Many sounds over time stay bounded, also while the game is paused.
    engine_->time().scale = 0;
    // Game time stands still here, so the copies have to expire by a time that the scale does not
    // touch. Otherwise all 50 would still be there after the 0.2 s below, which is longer than the
    // clip.
    for (int i = 0; i < 50; ++i) {
        fx->PlaySoundFX(fx->badgePickupSound, 1.0f);
        engine_->RunFrames(1);
    }
    Run(0.2);
    EXPECT_EQ(SoundCopies(*fx), 0u);
    engine_->time().scale = 1;
}

// Three ways to have no clip: an unknown name, an empty name and an empty sword list. Each returns
// null and leaves no copy behind. Once the list has entries, the sword call returns a source.
TEST_F(FxTest, MissingClipsAreLoggedAndSkipped) {
    FXManager* fx = AddFx();
    log_.Mark();
    EXPECT_EQ(fx->PlaySoundFX("no_such_clip", 1.0f), nullptr);
    EXPECT_EQ(fx->PlaySoundFX("", 1.0f), nullptr);
    EXPECT_EQ(fx->PlaySwordSound(FXManager::kPlayerSwordVolume), nullptr);
    EXPECT_TRUE(log_.Contains("swordSound has no clips"));
    EXPECT_EQ(SoundCopies(*fx), 0u);
    fx->swordSound = {"test_badge", "test_spend"};
    EXPECT_NE(fx->PlaySwordSound(FXManager::kEnemySwordVolume), nullptr);
}

TEST_F(FxTest, EffectsSpawnBySlotAndAreCleanedUp) {
    FXManager* fx = AddFx();
    engine::GameObject* confetti = fx->SpawnEffect("confettiBlast", {1, 2, 3}, {}, nullptr, 1.0f);
    ASSERT_TRUE(confetti);
    // The slot name confettiBlast leads to a template with another name, and the new object
    // carries the template's name.
    EXPECT_EQ(confetti->name(), "Confetti");
    EXPECT_EQ(confetti->transform().position(), (engine::Vector3{1, 2, 3}));
    auto* ps = confetti->GetComponent<engine::ParticleSystem>();
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->renderMode, engine::ParticleRenderMode::Confetti);
    engine::Ref<engine::GameObject> ref(confetti);
    Run(0.5);
    EXPECT_TRUE(ref);
    // 1.1 s in all, just past the lifetime of 1.0 s given above.
    Run(0.6);
    EXPECT_FALSE(ref) << "gone after its lifetime";

    engine::GameObject* byTemplate = fx->SpawnEffect("Glow", {}, {}, nullptr, -1);
    ASSERT_TRUE(byTemplate) << "a template name works as well";
    // Empties the slot's template name. The slot itself still exists, which is why the log speaks
    // of an empty slot.
    fx->npcHit.clear();
    log_.Mark();
    EXPECT_EQ(fx->SpawnEffect("npcHit", {}), nullptr);
    EXPECT_TRUE(log_.Contains("the effect slot npcHit is empty"));
    EXPECT_EQ(*fx->EffectSlot("lootGlowGreen"), "Glow");
    // A name that is not an effect slot gives null, so the result needs a check before it is
    // dereferenced.
    EXPECT_EQ(fx->EffectSlot("levelMusic"), nullptr);
}

class MusicTest : public FxTest {
  protected:
    // The manager and its music settings must be in place before this call: the player's source
    // already has its volume when EndBuild returns.
    MusicPlayer* AddMusicPlayer() {
        scene().BeginBuild();
        auto* player = scene().CreateObject("MusicPlayer")->AddComponent<MusicPlayer>();
        scene().EndBuild();
        return player;
    }
};

TEST_F(MusicTest, MusicLoopsAtItsVolumeAndFollowsTheSetting) {
    FXManager* fx = AddFx();
    // Set before the player is added, and different from 1 so that the volume is seen to come from
    // here.
    fx->musicVolume = 0.6f;
    profile_->player.gameSettings.isMusicOn = false;
    MusicPlayer* music = AddMusicPlayer();
    engine::AudioSource* source = music->musicSource.Get();
    ASSERT_TRUE(source);
    EXPECT_EQ(music->musicObject->name(), "MusicObject");
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->group, engine::AudioGroup::Music);
    EXPECT_FLOAT_EQ(source->volume, 0.6f) << "audible until the toggle 0.1 s later";
    Run(0.15);
    EXPECT_FLOAT_EQ(source->volume, 0.0f) << "the setting is off";
    EXPECT_TRUE(source->isPlaying()) << "muted, not stopped";

    Run(0.5);
    // The muted source keeps playing, so its position is the measure: a restart at MusicOn would
    // put it back near 0, below this value.
    const double at = source->time();
    music->MusicOn();
    EXPECT_FLOAT_EQ(source->volume, 0.6f);
    Run(0.1);
    EXPECT_GT(source->time(), at) << "resumed in place, not restarted";
    music->MusicOff();
    EXPECT_FLOAT_EQ(source->volume, 0.0f);
    profile_->player.gameSettings.isMusicOn = true;
    // Toggle applies the setting as it now stands instead of flipping the current state. MusicOff
    // above muted the source without changing the setting.
    music->Toggle();
    EXPECT_FLOAT_EQ(source->volume, 0.6f);
}

TEST_F(MusicTest, OneMusicObjectAtATimeAndNoneWithoutMusic) {
    FXManager* fx = AddFx();
    MusicPlayer* first = AddMusicPlayer();
    ASSERT_TRUE(first->musicObject);
    MusicPlayer* second = AddMusicPlayer();
    // The second player finds music already there and creates none, so its own source stays empty
    // and its MusicOff must not reach the first player's source.
    EXPECT_FALSE(second->musicSource);
    second->MusicOff();  // nothing to mute: no source was created
    EXPECT_GT(first->musicSource->volume, 0.0f);
    EXPECT_EQ(scene().CountComponents("AudioSource"), 1u);

    // A new scene without music: the old object went with its scene.
    engine_->ResetActiveScene("NoMusic");
    // The profile and the effects manager went with the old scene, so both pointers are renewed
    // before they are used again.
    profile_ = AddProfile();
    fx = AddFx();
    fx->playMusic = false;
    MusicPlayer* quiet = AddMusicPlayer();
    EXPECT_FALSE(quiet->musicObject);
    // The shared pointer to the current music object must not go on naming the one from the old
    // scene, or no later scene could start music.
    EXPECT_EQ(MusicPlayer::CurrentMusicObject(), nullptr);
}

}  // namespace
}  // namespace tavrin::test
