// Audio sources on a headless engine with the silent backend: playback, one-shots, loops, pauses,
// volume groups, the listener hold, pitch, placement in the world and switching backends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_clips.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/register_audio.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"

namespace {

using namespace engine;

// 1/64 s frames add up exactly, so playheads land on clip ends and wrap points without rounding.
constexpr float kFrame = 1.0f / 64.0f;

// Builds a clip with one sample per frame at 8000 frames a second, so 0.5 s gives 4000 samples.
// The level is a constant 0.1, which does not matter here: the tests look at playheads, gains and
// voices, not at sample values.
AudioClip SilentClip(std::string name, double seconds) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = 8000;
    clip.samples.assign(static_cast<size_t>(seconds * 8000), 0.1f);
    return clip;
}

// Runs each test on its own headless engine whose clock moves exactly 1/64 s a frame. A test
// changes fields or calls methods on a source, lets RunFrames carry that through the audio system,
// then reads the result from the voices the silent backend recorded. The clip library is static,
// so it is emptied both before and after each test.
class AudioSourceTest : public testing::Test {
  protected:
    AudioSourceTest() : engine_(EngineConfig{.headless = true, .headlessFrameDelta = kFrame}) {
        AudioClips::Clear();
        AudioClips::Add(SilentClip("half", 0.5));
        AudioClips::Add(SilentClip("quarter", 0.25));
        scene_ = &engine_.ResetActiveScene("Audio");
        system_ = &AudioSystem::Of(engine_);
        // Borrowed from the system and read only once. After SetBackend it no longer shows the
        // active backend, so a test that swaps backends must look at the replacement and not use
        // VoiceOf.
        backend_ = system_->silentBackend();
    }
    ~AudioSourceTest() override { AudioClips::Clear(); }

    // Adds the component first and sets the clip afterwards, so the source does not start by
    // itself and a test has to call Play. Objects are numbered from 1 within a test, which is why
    // a log check can name 'Speaker1'.
    AudioSource* MakeSource(const std::string& clip, bool loop = false, AudioGroup group = AudioGroup::Sfx) {
        GameObject* object = scene_->CreateObject("Speaker" + std::to_string(++made_));
        auto* source = object->AddComponent<AudioSource>();
        source->clip = clip;
        source->loop = loop;
        source->group = group;
        return source;
    }
    // Looks the voice up by its current id on every call, since a seek or pitch change may give
    // the source another one. ASSERT macros need a void function, so a missing voice is recorded
    // with EXPECT and a default voice is returned. That one is static to keep the returned
    // reference valid.
    const SilentAudioBackend::Voice& VoiceOf(const AudioSource* source) const {
        const auto* voice = backend_->Find(source->voice());
        EXPECT_NE(voice, nullptr);
        static const SilentAudioBackend::Voice none;
        return voice ? *voice : none;
    }

    // Declared before the pointers below, which are all borrowed from it or from its audio system.
    Engine engine_;
    Scene* scene_ = nullptr;
    AudioSystem* system_ = nullptr;
    SilentAudioBackend* backend_ = nullptr;
    int made_ = 0;
};

TEST_F(AudioSourceTest, PlayStartsAVoiceThatFollowsUnscaledTime) {
    AudioSource* source = MakeSource("half");
    EXPECT_FALSE(source->isPlaying());
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    ASSERT_EQ(backend_->voices().size(), 1u);
    EXPECT_EQ(VoiceOf(source).clipName, "half");
    EXPECT_EQ(VoiceOf(source).position, 0.0);

    // 16 frames of 1/64 s make 0.25 s; the source and its voice keep the same playhead.
    engine_.RunFrames(16);
    EXPECT_DOUBLE_EQ(source->time(), 0.25);
    EXPECT_DOUBLE_EQ(VoiceOf(source).position, 0.25);

    // A paused game (time scale 0) does not hold sound: menus and buttons still play.
    engine_.time().scale = 0;
    engine_.RunFrames(8);
    EXPECT_DOUBLE_EQ(source->time(), 0.375);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, ClipWithoutLoopStopsAtItsEnd) {
    AudioSource* source = MakeSource("half");
    source->Play();
    // 31/64 s is 0.484375, one frame short of the 0.5 s clip.
    engine_.RunFrames(31);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 31.0 / 64);
    // Frame 32 lands on 0.5 exactly, and reaching the end already counts as finished: the time
    // goes back to 0 and the voice is released.
    engine_.RunFrames(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0);
    // An id of 0 means the source has no voice.
    EXPECT_EQ(source->voice(), 0u);
    EXPECT_TRUE(backend_->voices().empty());
}

TEST_F(AudioSourceTest, LoopingClipWrapsItsTimeOnOneVoice) {
    AudioSource* source = MakeSource("half", true);
    source->Play();
    // 40 frames are 0.625 s, one full pass of 0.5 s and 0.125 s into the second.
    engine_.RunFrames(40);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 40.0 / 64 - 0.5);
    EXPECT_DOUBLE_EQ(VoiceOf(source).position, source->time());
    // Still one play, so the wrap happened inside the voice and did not start a new one.
    EXPECT_EQ(backend_->playCount(), 1);
    // 640 frames are 10 s, exactly 20 passes, so the playhead returns to 0.125.
    engine_.RunFrames(64 * 10);
    EXPECT_DOUBLE_EQ(source->time(), 0.125);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnTheirOwn) {
    AudioSource* source = MakeSource("half", true);
    source->volume = 0.8f;
    source->Play();
    source->PlayOneShot("quarter", 0.5f);
    engine_.RunFrames(8);
    source->PlayOneShot("quarter", 0.5f);
    EXPECT_EQ(source->oneShotCount(), 2);
    EXPECT_EQ(backend_->CountPlaying("quarter"), 2);
    EXPECT_EQ(backend_->voices().size(), 3u);
    // The scale given to PlayOneShot multiplies the source volume: 0.8 * 0.5 = 0.4.
    for (VoiceId id : source->oneShotVoices()) EXPECT_FLOAT_EQ(backend_->Find(id)->mix.gain, 0.4f);

    engine_.RunFrames(8);  // the first one-shot has played its 0.25 s
    EXPECT_EQ(source->oneShotCount(), 1);
    EXPECT_EQ(backend_->CountPlaying("quarter"), 1);
    // The second one-shot began at frame 8 and lasts 16 frames, so it ends at frame 24. The main
    // clip has then run 24/64 = 0.375 s.
    engine_.RunFrames(8);
    EXPECT_EQ(source->oneShotCount(), 0);
    EXPECT_EQ(backend_->CountPlaying("quarter"), 0);
    EXPECT_DOUBLE_EQ(source->time(), 0.375) << "the main clip is untouched by one-shots";

    // One-shots alone count as playing; Stop ends them along with the main clip.
    AudioSource* effects = MakeSource("");
    effects->PlayOneShot("half");
    EXPECT_TRUE(effects->isPlaying());
    source->PlayOneShot("quarter");
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->oneShotCount(), 0);
    // The voice left over is the one-shot of the other source, which Stop on this one must not
    // touch.
    EXPECT_EQ(backend_->voices().size(), 1u);
}

TEST_F(AudioSourceTest, PauseHoldsMainClipAndOneShotsInPlace) {
    AudioSource* source = MakeSource("half");
    source->Play();
    source->PlayOneShot("quarter");
    engine_.RunFrames(8);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    for (const auto& v : backend_->voices()) EXPECT_TRUE(v.mix.paused) << v.clipName;

    // The 16 held frames add nothing, so both playheads stay at 8/64 = 0.125 s.
    engine_.RunFrames(16);
    EXPECT_DOUBLE_EQ(source->time(), 0.125);
    for (const auto& v : backend_->voices()) EXPECT_DOUBLE_EQ(v.position, 0.125) << v.clipName;

    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    // 8 more frames bring both to 0.25 s: the end of the one-shot, but only half of the main clip.
    engine_.RunFrames(8);
    EXPECT_DOUBLE_EQ(source->time(), 0.25);
    EXPECT_EQ(source->oneShotCount(), 0) << "the quarter-second one-shot finished after its pause";
}

TEST_F(AudioSourceTest, GroupsMuteAndScaleWithoutRestarting) {
    AudioSource* music = MakeSource("half", true, AudioGroup::Music);
    music->volume = 0.8f;
    AudioSource* sfx = MakeSource("half", true, AudioGroup::Sfx);
    sfx->volume = 0.5f;
    music->Play();
    sfx->Play();

    // One row of settings and the gains they should give: source volume * master * group volume,
    // or 0 when the group or the source is muted.
    struct Case {
        const char* what;
        float master, musicVolume, sfxVolume;
        bool musicMuted, sfxMuted, sourceMuted;
        float musicGain, sfxGain;
    };
    // In "group volumes" the music gets 0.8 * 0.5 = 0.4 and the effects 0.5 * 0.25 = 0.125. In
    // "out of range" the master of 2 is held to 1 and the group volume of -1 to 0, giving 0.8 and
    // 0.
    const Case cases[] = {
        {"defaults", 1, 1, 1, false, false, false, 0.8f, 0.5f},
        {"music off", 1, 1, 1, true, false, false, 0.0f, 0.5f},
        {"effects off", 1, 1, 1, false, true, false, 0.8f, 0.0f},
        {"both off", 1, 1, 1, true, true, false, 0.0f, 0.0f},
        {"master half", 0.5f, 1, 1, false, false, false, 0.4f, 0.25f},
        {"group volumes", 1, 0.5f, 0.25f, false, false, false, 0.4f, 0.125f},
        {"source mute", 1, 1, 1, false, false, true, 0.8f, 0.0f},
        {"out of range", 2, 1, -1, false, false, false, 0.8f, 0.0f},
    };
    // Each row sets all six controls again, so nothing carries over from the row before.
    for (const auto& c : cases) {
        system_->SetMasterVolume(c.master);
        system_->SetGroupVolume(AudioGroup::Music, c.musicVolume);
        system_->SetGroupVolume(AudioGroup::Sfx, c.sfxVolume);
        system_->SetGroupMuted(AudioGroup::Music, c.musicMuted);
        system_->SetGroupMuted(AudioGroup::Sfx, c.sfxMuted);
        sfx->mute = c.sourceMuted;
        // The gains are read after an update. This also moves the clips on by one frame a row,
        // which makes the 8/64 s checked after the loop.
        engine_.RunFrames(1);
        EXPECT_FLOAT_EQ(VoiceOf(music).mix.gain, c.musicGain) << c.what;
        EXPECT_FLOAT_EQ(VoiceOf(sfx).mix.gain, c.sfxGain) << c.what;
        EXPECT_FLOAT_EQ(music->mixedGain(), c.musicGain) << c.what;
    }
    // Muted sound kept running, so unmuting resumes where the music has got to.
    EXPECT_EQ(backend_->playCount(), 2);
    EXPECT_DOUBLE_EQ(music->time(), 8.0 / 64);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSourceTest, ListenerHoldSparesSourcesThatIgnoreIt) {
    AudioSource* world = MakeSource("half", true);
    AudioSource* menu = MakeSource("half", true);
    menu->ignoreListenerPause = true;
    world->Play();
    menu->Play();

    system_->SetPauseWithTimeScale(true);
    // Not exactly zero on purpose: the hold has to work for a scale that is merely tiny.
    engine_.time().scale = 1e-7f;  // a modal screen's pause value
    engine_.RunFrames(8);
    EXPECT_DOUBLE_EQ(world->time(), 0.0);
    EXPECT_TRUE(VoiceOf(world).mix.paused);
    EXPECT_TRUE(world->isPlaying()) << "held, not paused by the game";
    // 8 frames at full speed, since the source ignores the hold and audio runs on unscaled time.
    EXPECT_DOUBLE_EQ(menu->time(), 0.125);
    EXPECT_FALSE(VoiceOf(menu).mix.paused);

    engine_.time().scale = 1;
    // The world sound starts moving from 0 only now, while the menu sound goes on to 0.25.
    engine_.RunFrames(8);
    EXPECT_DOUBLE_EQ(world->time(), 0.125);
    EXPECT_FALSE(VoiceOf(world).mix.paused);

    system_->SetPauseWithTimeScale(false);
    // The same hold asked for directly, with the time scale back at 1 and no longer watched.
    system_->SetPaused(true);
    const double before = world->time();
    engine_.RunFrames(8);
    EXPECT_DOUBLE_EQ(world->time(), before);
    // 24 frames in all, so this source has run through both holds.
    EXPECT_DOUBLE_EQ(menu->time(), 0.375);
    system_->SetPaused(false);
}

TEST_F(AudioSourceTest, PitchScalesTimeAndAChangeRestartsTheVoiceInPlace) {
    AudioSource* source = MakeSource("half", true);
    source->pitch = 2;
    source->Play();
    // Each frame counts double at pitch 2: 8 * 2/64 = 0.25 s.
    engine_.RunFrames(8);
    EXPECT_DOUBLE_EQ(source->time(), 0.25);
    EXPECT_FLOAT_EQ(VoiceOf(source).pitch, 2.0f);

    const VoiceId before = source->voice();
    source->pitch = 1;
    engine_.RunFrames(1);  // moves on at the old speed, then the new voice starts where it got to
    // A new id shows that the voice was replaced; the single voice checked next shows that the old
    // one was stopped.
    EXPECT_NE(source->voice(), before);
    EXPECT_EQ(backend_->voices().size(), 1u);
    EXPECT_FLOAT_EQ(VoiceOf(source).pitch, 1.0f);
    // The frame in which the change is noticed still counts at pitch 2, which adds 2/64 s to the
    // 0.25 s.
    EXPECT_DOUBLE_EQ(VoiceOf(source).position, 0.25 + 2.0 / 64);
    // Two frames at pitch 1 add 2/64 s, making 4/64 s since the change was asked for.
    engine_.RunFrames(2);
    EXPECT_DOUBLE_EQ(source->time(), 0.25 + 4.0 / 64);

    source->pitch = 100;  // held to the fastest speed
    engine_.RunFrames(1);
    EXPECT_FLOAT_EQ(VoiceOf(source).pitch, 4.0f);
}

TEST_F(AudioSourceTest, SetTimeSeeksPlayingAndStoppedClips) {
    AudioSource* source = MakeSource("half");
    source->Play();
    source->SetTime(0.4);
    // The seek shows on the voice at once, without running a frame.
    EXPECT_DOUBLE_EQ(VoiceOf(source).position, 0.4);
    EXPECT_EQ(backend_->voices().size(), 1u);
    // 0.4 + 6/64 = 0.49375, still inside the 0.5 s clip.
    engine_.RunFrames(6);
    EXPECT_TRUE(source->isPlaying());
    engine_.RunFrames(1);
    EXPECT_FALSE(source->isPlaying()) << "0.4 s + 7/64 s passes the end";

    // On a stopped source the time is kept as the starting point of the next Play.
    source->SetTime(0.125);
    source->Play();
    EXPECT_DOUBLE_EQ(VoiceOf(source).position, 0.125);
    source->Play();  // again while playing: from the beginning
    EXPECT_DOUBLE_EQ(VoiceOf(source).position, 0.0);
}

TEST_F(AudioSourceTest, PlayOnAwakeFollowsEnableAndDestroy) {
    // The registry can create components by type name only after they are registered.
    RegisterAudioComponents();
    ASSERT_TRUE(ComponentRegistry::Global().Has("AudioSource"));
    ASSERT_TRUE(ComponentRegistry::Global().Has("AudioListener"));

    // As a scene file builds it: fields are set before the component wakes.
    scene_->BeginBuild();
    GameObject* object = scene_->CreateObject("Music");
    auto* source =
        static_cast<AudioSource*>(object->AddComponent(ComponentRegistry::Global().Create("AudioSource")));
    source->clip = "half";
    source->loop = true;
    EXPECT_FALSE(source->isPlaying());
    // Ending the build wakes the component, and only then does it start, with its clip and loop
    // already set.
    scene_->EndBuild();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(system_->sourceCount(), 1u);

    engine_.RunFrames(8);
    // Disabling drops the voice and its position: after 8 frames the clip was at 0.125 s, yet
    // enabling it again starts from 0.
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(backend_->voices().empty());
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0);

    object->SetActive(false);
    EXPECT_TRUE(backend_->voices().empty());
    object->SetActive(true);
    source->PlayOneShot("quarter");
    // The loop that restarted when the object became active, plus the one-shot.
    EXPECT_EQ(backend_->voices().size(), 2u);
    scene_->Destroy(object);
    // The results of Destroy are checked after a frame has run: no voices, and no source left
    // registered with the system.
    engine_.RunFrames(1);
    EXPECT_TRUE(backend_->voices().empty());
    EXPECT_EQ(system_->sourceCount(), 0u);

    AudioSource* other = MakeSource("half", true);
    other->Play();
    engine_.ResetActiveScene("Next");
    EXPECT_TRUE(backend_->voices().empty()) << "a scene change silences its sources";
}

TEST_F(AudioSourceTest, SceneFileSetsFieldsBeforeTheSourceStarts) {
    RegisterAudioComponents();
    JsonSceneLoader loader;
    std::string error;
    const auto prepared = loader.PrepareText("audio test", R"({
        "name": "Harbour",
        "objects": [
            { "name": "Ear", "components": [ { "type": "AudioListener" } ] },
            { "name": "Music", "components": [ { "type": "AudioSource", "fields": {
                "clip": "half", "loop": true, "group": 1, "volume": 0.5, "pitch": 1 } } ] },
            { "name": "Quiet", "components": [ { "type": "AudioSource", "fields": {
                "clip": "quarter", "playOnAwake": false } } ] }
        ] })",
                                             error);
    ASSERT_TRUE(prepared) << error;
    // Holding the build open while the loader works keeps the sources asleep until their fields
    // are filled in. Otherwise one could wake before its clip or playOnAwake was set.
    scene_->BeginBuild();
    ASSERT_TRUE(loader.Build(*scene_, prepared, error)) << error;
    scene_->EndBuild();

    auto* music = scene_->Find("Music")->GetComponent<AudioSource>();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isPlaying());
    // The file stores the group as a number, and 1 is Music.
    EXPECT_EQ(music->group, AudioGroup::Music);
    EXPECT_FALSE(scene_->Find("Quiet")->GetComponent<AudioSource>()->isPlaying());
    // Only "Music" started; "Quiet" has playOnAwake off.
    ASSERT_EQ(backend_->voices().size(), 1u);
    EXPECT_EQ(backend_->voices()[0].group, AudioGroup::Music);
    EXPECT_TRUE(backend_->voices()[0].loop);
    EXPECT_FLOAT_EQ(backend_->voices()[0].mix.gain, 0.5f);
    EXPECT_NE(system_->listener(), nullptr);
}

TEST_F(AudioSourceTest, DisabledSourceOrMissingClipPlaysNothingAndSaysWhy) {
    text::LogCapture log;
    AudioSource* source = MakeSource("half");
    source->SetEnabled(false);
    source->Play();
    source->PlayOneShot("quarter");
    EXPECT_FALSE(source->isPlaying());
    // One line for Play and one for PlayOneShot: this message is repeated on each attempt, unlike
    // the one for an unknown clip name.
    EXPECT_EQ(log.Count("Cannot play a disabled audio source on 'Speaker1'"), 2u);

    AudioSource* unknown = MakeSource("no_such_clip");
    unknown->Play();
    EXPECT_FALSE(unknown->isPlaying());
    EXPECT_TRUE(log.Contains("No audio clip named 'no_such_clip'"));
    EXPECT_TRUE(backend_->voices().empty());
}

TEST_F(AudioSourceTest, SpatialBlendFadesWithDistanceAndPansToTheSide) {
    GameObject* ear = scene_->CreateObject("Camera");
    ear->AddComponent<AudioListener>();
    ASSERT_EQ(system_->listener(), ear->GetComponent<AudioListener>());

    AudioSource* source = MakeSource("half", true);
    source->minDistance = 1;
    // The fade runs over 21 - 1 = 20 units, so at distance 11 the gain is 1 - 10/20 = 0.5.
    source->maxDistance = 21;
    source->Play();
    // The blend mixes the plain sound (gain 1, pan 0) with the placed one. At x = 11 the placed
    // values are 0.5 and 1, so a blend of 0.5 gives a gain of 0.75 and a pan of 0.5. Distance does
    // not weaken the pan: it is full even inside minDistance.
    const struct {
        Vector3 position;
        float blend;
        float gain, pan;
    } cases[] = {
        {{0.5f, 0, 0}, 1, 1.0f, 1.0f},    // inside the minimum distance
        {{11, 0, 0}, 1, 0.5f, 1.0f},      // half way: right of a listener facing +z
        {{-11, 0, 0}, 1, 0.5f, -1.0f},    // left
        {{0, 0, 11}, 1, 0.5f, 0.0f},      // straight ahead
        {{11, 0, 0}, 0.5f, 0.75f, 0.5f},  // half placed
        {{-40, 0, 0}, 1, 0.0f, -1.0f},    // beyond the maximum distance
        {{-40, 0, 0}, 0, 1.0f, 0.0f},     // not placed at all
    };
    for (const auto& c : cases) {
        source->transform().SetPosition(c.position);
        source->spatialBlend = c.blend;
        // Position and blend reach the voice's mix during a frame, so one is run before checking.
        engine_.RunFrames(1);
        EXPECT_NEAR(VoiceOf(source).mix.gain, c.gain, 1e-5)
            << c.position.x << "," << c.position.z << " " << c.blend;
        EXPECT_NEAR(VoiceOf(source).mix.pan, c.pan, 1e-5)
            << c.position.x << "," << c.position.z << " " << c.blend;
    }

    // Turning the listener round swaps the sides.
    source->transform().SetPosition({11, 0, 0});
    source->spatialBlend = 1;
    // Half a turn about y makes the listener face -z, so a source at x = 11 is now on its left.
    ear->transform().SetEulerAngles({0, 180, 0});
    engine_.RunFrames(1);
    EXPECT_NEAR(VoiceOf(source).mix.pan, -1.0f, 1e-5);

    // Without a listener nothing is placed.
    ear->SetActive(false);
    // An inactive object's listener is withdrawn from the system, not just ignored by the mix.
    EXPECT_EQ(system_->listener(), nullptr);
    engine_.RunFrames(1);
    // Full gain again although the source is still 11 units away with a blend of 1.
    EXPECT_FLOAT_EQ(VoiceOf(source).mix.gain, 1.0f);
}

TEST_F(AudioSourceTest, NewBackendTakesOverPlayingSoundsWhereTheyAre) {
    AudioSource* source = MakeSource("half", true);
    source->volume = 0.5f;
    source->Play();
    source->PlayOneShot("quarter");
    engine_.RunFrames(4);

    auto next = std::make_unique<SilentAudioBackend>();
    // Kept because the system takes ownership of the backend in the next call.
    SilentAudioBackend* replacement = next.get();
    system_->SetBackend(std::move(next));
    ASSERT_EQ(system_->silentBackend(), replacement);
    ASSERT_EQ(replacement->voices().size(), 2u);
    // 4 frames are 0.0625 s; the main clip and the one-shot both move over with their positions.
    for (const auto& v : replacement->voices()) EXPECT_DOUBLE_EQ(v.position, 0.0625) << v.clipName;
    // The id is asked for after the swap, because it must be valid in the new backend.
    EXPECT_FLOAT_EQ(replacement->Find(source->voice())->mix.gain, 0.5f);
    // 4 + 4 frames make 0.125 s, so the moved voice keeps advancing.
    engine_.RunFrames(4);
    EXPECT_DOUBLE_EQ(replacement->Find(source->voice())->position, 0.125);
}

}  // namespace
