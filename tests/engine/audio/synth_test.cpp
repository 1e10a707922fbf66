// The synthesis building blocks the built-in sounds rely on: envelope shape, loop wrapping, panning and
// normalisation.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/synth.h"

namespace {

using namespace engine::synth;

// Checks the synthesis helpers against values worked out by hand: envelope levels, note
// frequencies, and the samples that Add, AddTone and Normalize leave in a Buffer. The buffers use
// low, round rates, so a time in seconds turns into an exact frame index. Samples are read
// straight from data(), where stereo frames are interleaved left then right.
TEST(Synth, EnvelopeRisesDecaysAndReleasesToExactlyZero) {
    const Envelope e{.attack = 0.1f, .decay = 0.2f, .sustain = 0.25f, .release = 0.4f};
    const float gate = 1.0f;
    // The decay nears the sustain level without reaching it: 0.9 s after the attack it is about
    // 0.2583, and the release starts from there, not from 0.25.
    const float atGate = 0.25f + 0.75f * std::exp(-0.9f / 0.2f);
    const struct {
        float t;
        float level;
    } cases[] = {
        {-0.1f, 0},                               // before the note
        {0, 0},                                   // silent start: no click
        {0.05f, 0.5f},                            // half way up the smooth attack
        {0.1f, 1},                                // top of the attack
        {0.3f, 0.25f + 0.75f * std::exp(-1.0f)},  // one decay time later
        {gate, atGate},                           // held until the gate closes
        {gate + 0.2f, atGate * 0.25f},            // half the release: (1 - 0.5)^2
        {gate + 0.4f, 0},                         // release over
        {gate + 5, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(e.Value(c.t, gate), c.level, 1e-5f) << "t = " << c.t;
}

TEST(Synth, MidiNotesFollowEqualTemperament) {
    EXPECT_FLOAT_EQ(MidiToHz(69), 440.0f);
    EXPECT_FLOAT_EQ(MidiToHz(81), 880.0f);
    // Nine semitones below 440 Hz: 440 * 2^(-9/12).
    EXPECT_NEAR(MidiToHz(60), 261.6256f, 1e-3f);
}

TEST(Synth, LoopBufferWrapsTailsToTheStartAndOthersDropThem) {
    Buffer loop(1000, 1, 1.0, true);
    Buffer once(1000, 1, 1.0, false);
    for (Buffer* b : {&loop, &once}) {
        b->Add(999, 0.5f, 0);
        // The buffer holds 1000 frames, so frame 1003 wraps to 3 and frame -1 to 999, where it
        // adds to the 0.5 already there.
        b->Add(1003, 0.25f, 0);
        b->Add(-1, 0.125f, 0);
    }
    EXPECT_FLOAT_EQ(loop.data()[999], 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(loop.data()[3], 0.25f);
    EXPECT_FLOAT_EQ(once.data()[999], 0.5f);
    EXPECT_FLOAT_EQ(once.data()[3], 0.0f);
}

TEST(Synth, PanKeepsPowerAndCentresAtUnity) {
    Buffer b(1000, 2, 0.01);
    b.Add(0, 1, 0);
    b.Add(1, 1, -1);
    b.Add(2, 1, 1);
    // Two samples per frame, so frame 1 is d[2] and d[3]. The squares add up to 2 for each pan: 1
    // + 1 in the centre, 2 + 0 at a side.
    const auto& d = b.data();
    EXPECT_NEAR(d[0], 1, 1e-6);
    EXPECT_NEAR(d[1], 1, 1e-6);
    EXPECT_NEAR(d[2], std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(d[3], 0, 1e-6);
    EXPECT_NEAR(d[4], 0, 1e-6);
    EXPECT_NEAR(d[5], std::sqrt(2.0f), 1e-6);
}

TEST(Synth, ToneLastsItsGateAndReleaseAndNormalisesToThePeak) {
    Buffer b(8000, 1, 1.0);
    AddTone(b,
            {.start = 0.25, .gate = 0.2f, .frequency = 300, .envelope = {.attack = 0.01f, .release = 0.1f}});
    const auto& d = b.data();
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(d[i], 0.0f) << "nothing before the start, frame " << i;
    // 0.25 + 0.2 + 0.1 = 0.55 s, which is frame 4400 at 8000 Hz.
    for (size_t i = 4400; i < d.size(); ++i)
        ASSERT_EQ(d[i], 0.0f) << "nothing after the release, frame " << i;
    Normalize(b, 0.5f);
    float peak = 0;
    for (float s : d) peak = std::max(peak, std::fabs(s));
    EXPECT_FLOAT_EQ(peak, 0.5f);

    // A peak of 0 cannot be scaled up to 0.5, so silence has to stay exactly zero.
    Buffer silent(8000, 1, 0.1);
    Normalize(silent, 0.5f);
    for (float s : silent.data()) EXPECT_EQ(s, 0.0f);
}

}  // namespace
