// The built-in sounds: present, audible, within full scale, repeatable, of their intended lengths, free
// of clicks at the edges and (for music) seamless where the loop wraps.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/audio/procedural_sounds.h"

namespace {

using namespace engine;

constexpr int32_t kRate = 22050;  // half rate keeps the Debug test run short; recipes scale with it

struct Expected {
    double seconds;
    int32_t channels;
};

// Every sound the game asks for, with the length and layout its recipe promises.
const std::map<std::string, Expected>& ExpectedClips() {
    static const std::map<std::string, Expected> clips{
        {"coin", {0.45, 1}},
        {"cash_tick", {0.08, 1}},
        {"unlock", {1.7, 1}},
        {"sword_swing", {0.38, 1}},
        {"hit", {0.32, 1}},
        {"gun_shot", {0.5, 1}},
        {"cannon", {1.4, 1}},
        {"explosion", {2.0, 1}},
        {"splash", {0.9, 1}},
        {"click", {0.07, 1}},
        {"level_up", {1.4, 1}},
        {"chest_open", {1.25, 1}},
        {"error", {0.45, 1}},
        {"key", {0.9, 1}},
        {"lava", {1.6, 1}},
        {"summon", {1.5, 1}},
        {"shout", {0.75, 1}},
        {"music_island", {32 * 60.0 / 112, 2}},
        {"music_sea", {24 * 60.0 / 132, 2}},
        {"music_calm", {16 * 60.0 / 70, 2}},
    };
    return clips;
}

double Rms(const AudioClip& clip) {
    double sum = 0;
    for (float s : clip.samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(clip.samples.size()));
}

// Mean step between neighbouring samples over mean level: about 2*pi*f/rate for a pure tone, so a
// small value means the energy sits low in the spectrum.
double Roughness(const AudioClip& clip) {
    double steps = 0, level = 0;
    for (size_t i = static_cast<size_t>(clip.channels); i < clip.samples.size(); ++i) {
        steps += std::fabs(clip.samples[i] - clip.samples[i - static_cast<size_t>(clip.channels)]);
        level += std::fabs(clip.samples[i]);
    }
    return steps / level;
}

TEST(ProceduralSounds, EveryGameSoundIsBuiltIn) {
    for (const auto& [name, expected] : ExpectedClips()) EXPECT_TRUE(HasProceduralClip(name)) << name;
    EXPECT_EQ(ProceduralClipNames().size(), ExpectedClips().size());
    EXPECT_FALSE(HasProceduralClip("no_such_sound"));
    EXPECT_FALSE(GenerateProceduralClip("no_such_sound").has_value());
    EXPECT_FALSE(GenerateProceduralClip("coin", 100).has_value()) << "rates below 8 kHz are refused";
}

class EachProceduralSound : public testing::TestWithParam<std::string> {};

TEST_P(EachProceduralSound, IsAudibleBoundedRepeatableAndOfItsLength) {
    const std::string& name = GetParam();
    const Expected& expected = ExpectedClips().at(name);
    const auto clip = GenerateProceduralClip(name, kRate);
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->name, name);
    EXPECT_EQ(clip->sampleRate, kRate);
    EXPECT_EQ(clip->channels, expected.channels);
    EXPECT_EQ(clip->frames(), static_cast<int64_t>(std::ceil(expected.seconds * kRate)));
    EXPECT_NEAR(clip->length(), expected.seconds, 1.0 / kRate);

    float peak = 0;
    for (float s : clip->samples) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 0.95f) << "kept below full scale";
    EXPECT_GE(peak, 0.4f) << "normalised to a useful level";
    EXPECT_GT(Rms(*clip), 0.02) << "not silent";
    EXPECT_LT(Roughness(*clip), 0.9) << "energy lies low enough not to sound harsh";

    const auto again = GenerateProceduralClip(name, kRate);
    EXPECT_EQ(again->samples, clip->samples) << "the same samples on every run";
}

TEST_P(EachProceduralSound, StartsAndEndsWithoutAClick) {
    const std::string& name = GetParam();
    const auto clip = GenerateProceduralClip(name, kRate);
    ASSERT_TRUE(clip.has_value());
    const auto channels = static_cast<size_t>(clip->channels);
    const size_t n = clip->samples.size();
    if (name.rfind("music_", 0) == 0) {
        // Tails wrap to the start: the last frame leads smoothly into the first.
        for (size_t c = 0; c < channels; ++c)
            EXPECT_LT(std::fabs(clip->samples[n - channels + c] - clip->samples[c]), 0.05f)
                << "channel " << c;
    } else {
        EXPECT_EQ(clip->samples.front(), 0.0f);
        EXPECT_EQ(clip->samples.back(), 0.0f);
        // A soft attack: the first half millisecond stays quiet.
        for (size_t i = 0; i < static_cast<size_t>(kRate / 2000); ++i)
            EXPECT_LT(std::fabs(clip->samples[i]), 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(All, EachProceduralSound, testing::ValuesIn(ProceduralClipNames()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

TEST(ProceduralSounds, FullRateClipKeepsItsLength) {
    const auto clip = GenerateProceduralClip("coin");
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->sampleRate, 44100);
    EXPECT_NEAR(clip->length(), 0.45, 1.0 / 44100);
}

}  // namespace
