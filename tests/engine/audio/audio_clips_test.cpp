// The clip library: clips by name, designer WAV files over the built-in sounds, one load per name.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/audio_clips.h"
#include "engine/audio/wav_file.h"
#include "engine/text/log.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine;

// Exercises the static clip library against a temporary folder that each test gets fresh. SetUp
// points the library at that folder, lowers the rate of generated sounds and drops clips left from
// before; the tests then look clips up by name and compare pointers, sample rates and the loaded
// count. The library's state is static and outlives the fixture, so TearDown has to put it back
// before other tests use it.
class AudioClipsTest : public testing::Test {
  protected:
    void SetUp() override {
        AudioClips::SetDirectory(dir_.Path());
        AudioClips::SetSampleRate(11025);
        AudioClips::Clear();
    }
    // Runs before dir_ is destroyed, so the library lets go of the folder while it still exists.
    void TearDown() override {
        AudioClips::Clear();
        AudioClips::SetSampleRate(44100);
        AudioClips::SetDirectory({});
    }
    tavrin::test::TempDir dir_;
};

TEST_F(AudioClipsTest, BuiltInSoundIsMadeOnceAndShared) {
    const AudioClipPtr first = AudioClips::Get("coin");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "coin");
    EXPECT_EQ(first->sampleRate, 11025);
    EXPECT_EQ(AudioClips::Get("coin"), first);
    EXPECT_EQ(AudioClips::Get("coin.wav"), first) << "a file name finds the same clip";
    EXPECT_EQ(AudioClips::LoadedCount(), 1u);
}

TEST_F(AudioClipsTest, PreloadOnAWorkerSharesClipsWithTheGameThread) {
    auto done = AudioClips::PreloadAsync({"hit", "click", "coin"});
    const AudioClipPtr coin = AudioClips::Get("coin");  // may race the worker: one clip wins for both
    done.get();
    // Three, not four: "coin" was asked for on both threads but counts once.
    EXPECT_EQ(AudioClips::LoadedCount(), 3u);
    EXPECT_EQ(AudioClips::Get("coin"), coin);
    ASSERT_TRUE(AudioClips::Get("hit"));
}

TEST_F(AudioClipsTest, WavFileInTheFolderReplacesTheBuiltInSound) {
    AudioClip recorded;
    recorded.name = "ignored";
    // Differs from the 11025 set in SetUp, so the rate tells the file from the generated sound.
    recorded.sampleRate = 8000;
    recorded.samples = {0.25f, -0.25f, 0.5f};
    ASSERT_TRUE(WriteWavFile(recorded, dir_ / "coin.wav"));

    const AudioClipPtr clip = AudioClips::Get("coin");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "coin");
    EXPECT_EQ(clip->sampleRate, 8000);
    EXPECT_EQ(clip->frames(), 3);
    EXPECT_TRUE(AudioClips::Exists("coin"));
}

TEST_F(AudioClipsTest, UnreadableFileFallsBackToTheBuiltInSound) {
    { std::ofstream(dir_ / "hit.wav") << "not audio"; }
    text::LogCapture log;
    const AudioClipPtr clip = AudioClips::Get("hit");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->sampleRate, 11025);
    EXPECT_TRUE(log.Contains("Cannot read audio clip"));
}

TEST_F(AudioClipsTest, ClipAddedInCodeIsFoundByName) {
    AudioClip made;
    made.name = "beep";
    made.samples = {0.1f, 0.2f};
    EXPECT_FALSE(AudioClips::Exists("beep"));
    AudioClips::Add(made);
    ASSERT_TRUE(AudioClips::Get("beep"));
    EXPECT_EQ(AudioClips::Get("beep")->frames(), 2);
    EXPECT_TRUE(AudioClips::Exists("beep"));
}

TEST_F(AudioClipsTest, UnknownOrUnsafeNamesGiveNoClipAndOneLogLine) {
    text::LogCapture log;
    // The repeated name checks that a second failed lookup logs nothing new; the others are empty
    // or hold a path.
    for (const char* name : {"nothing_here", "nothing_here", "", "../coin", "sub/coin"}) {
        EXPECT_FALSE(AudioClips::Get(name)) << name;
        EXPECT_FALSE(AudioClips::Exists(name)) << name;
    }
    EXPECT_EQ(log.Count("No audio clip named 'nothing_here'"), 1u);
    // Failed lookups do not count as loaded clips.
    EXPECT_EQ(AudioClips::LoadedCount(), 0u);
}

}  // namespace
