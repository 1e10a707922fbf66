// Recipes of the built-in sounds. Every effect starts with a soft attack, keeps noise low-passed or
// band-limited, and is normalised below full scale, so nothing clicks or sounds harsh.
#include "engine/audio/procedural_sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/audio/synth.h"
#include "engine/text/random.h"

namespace engine {

namespace {

using namespace synth;

using Generator = AudioClip (*)(int32_t rate);

// The four floats share one type, so a swapped pair compiles silently: attack, decay and release
// are times in seconds, while sustain is a level. A sustain of 0, used by most of the short
// effects, lets the sound die away at the end of the decay even if the gate is still open.
Envelope Env(float attack, float decay, float sustain, float release) {
    return {attack, decay, sustain, release};
}

// Shared last step of the effects. Because the peak is set here, the gains inside a recipe fix the
// balance between its layers, while the peak argument sets how loud the clip is beside the others,
// from 0.45 for the error sound to 0.9 for the cannon and the explosion. The music recipes don't
// use it, since fading the edges would leave a dip where a loop restarts.
AudioClip Finish(Buffer&& buffer, const char* name, float peak) {
    Normalize(buffer, peak);
    // A waveform that begins or stops away from zero is heard as a click, so both ends are ramped.
    // Two milliseconds is about 88 samples at 44100 Hz, short enough to leave the attack of a hit
    // intact.
    FadeEdges(buffer, 0.002f);
    // A named rvalue reference is itself an lvalue, so the move has to be repeated here to hand
    // the samples on; the buffer must not be used afterwards.
    return ToClip(std::move(buffer), name);
}

// --- effects ---------------------------------------------------------------------------------------

AudioClip Coin(int32_t rate) {
    // The length has to cover the longest layer, counted as start + gate + release. The second
    // note needs 0.07 + 0.22 + 0.12 = 0.41 s, which fits in 0.45 s; lengthening a release in any
    // of these recipes means checking this sum again.
    Buffer b(rate, 1, 0.45);
    // Designated initialisers must follow the order in which the struct declares its fields, so
    // new fields have to be slotted in at their place. Note 83 is about 988 Hz, and the second
    // tone at note 88 is a fourth higher, about 1319 Hz.
    Tone first{.start = 0,
               .gate = 0.05f,
               .frequency = MidiToHz(83),
               .timbre = TriangleTimbre(),
               .envelope = Env(0.002f, 0.1f, 0, 0.05f),
               .gain = 0.55f};
    Tone second{.start = 0.07,
                .gate = 0.22f,
                .frequency = MidiToHz(88),
                .timbre = TriangleTimbre(),
                .envelope = Env(0.002f, 0.2f, 0, 0.12f),
                .gain = 0.7f};
    AddTone(b, first);
    AddTone(b, second);
    return Finish(std::move(b), "coin", 0.8f);
}

AudioClip CashTick(int32_t rate) {
    Buffer b(rate, 1, 0.08);
    AddTone(
        b,
        {.gate = 0.01f, .frequency = MidiToHz(96), .envelope = Env(0.003f, 0.02f, 0, 0.03f), .gain = 0.6f});
    // The noise burst is over in about 14 ms (gate 0.004 + release 0.01) and only gives the tick
    // an edge; the tone above carries the pitch.
    AddNoise(b, {.gate = 0.004f,
                 .envelope = Env(0.0005f, 0.006f, 0, 0.01f),
                 .gain = 0.25f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 4000,
                 .resonance = 1.0f,
                 .seed = 11});
    return Finish(std::move(b), "cash_tick", 0.5f);
}

AudioClip Unlock(int32_t rate) {
    // The held chord sets the length: 0.32 + 0.75 + 0.55 = 1.62 s, within 1.7 s.
    Buffer b(rate, 1, 1.7);
    const float run[] = {72, 76, 79};
    // The rising notes start at 0, 0.1 and 0.2 s, so the chord at 0.32 s lands roughly one step
    // after the last of them and sounds like the goal of the run.
    for (int i = 0; i < 3; ++i)
        AddTone(b, {.start = 0.1 * i,
                    .gate = 0.09f,
                    .frequency = MidiToHz(run[i]),
                    .timbre = TriangleTimbre(),
                    .envelope = Env(0.004f, 0.25f, 0, 0.08f),
                    .gain = 0.45f});
    // The chord repeats the three notes of the run and adds the upper C (84). Four voices sound at
    // once, hence a lower gain for each than in the run.
    for (float note : {72.0f, 76.0f, 79.0f, 84.0f})
        AddTone(b, {.start = 0.32,
                    .gate = 0.75f,
                    .frequency = MidiToHz(note),
                    .timbre = SoftSawTimbre(),
                    .envelope = Env(0.025f, 0.5f, 0.35f, 0.55f),
                    .gain = 0.28f,
                    .vibratoHz = 5.0f,
                    .vibratoDepth = 0.003f,
                    .detuneCents = 6});
    AddTone(b, {.start = 0.32,
                .gate = 0.05f,
                .frequency = MidiToHz(96),
                .timbre = BellTimbre(),
                .envelope = Env(0.003f, 0.4f, 0, 0.5f),
                .gain = 0.2f});
    return Finish(std::move(b), "unlock", 0.8f);
}

AudioClip SwordSwing(int32_t rate) {
    Buffer b(rate, 1, 0.38);
    // The swing is made of two noise bands that meet at 2400 Hz: this one sweeps up from 450 Hz,
    // the next sweeps back down to 700 Hz. The second starts at 0.12 s while the first is still
    // releasing (0.1 + 0.08 = 0.18 s), so no gap is heard between them. Move the start or the
    // shared cutoff of one and the other has to follow.
    AddNoise(b, {.gate = 0.1f,
                 .envelope = Env(0.07f, 0.3f, 0.7f, 0.08f),
                 .gain = 0.8f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 450,
                 .cutoffEnd = 2400,
                 .resonance = 1.6f,
                 .seed = 21});
    AddNoise(b, {.start = 0.12,
                 .gate = 0.05f,
                 .envelope = Env(0.02f, 0.1f, 0.5f, 0.18f),
                 .gain = 0.6f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 2400,
                 .cutoffEnd = 700,
                 .resonance = 1.4f,
                 .seed = 22});
    return Finish(std::move(b), "sword_swing", 0.7f);
}

AudioClip Hit(int32_t rate) {
    Buffer b(rate, 1, 0.32);
    // Three layers start together: a low thump falling from 160 to 55 Hz for the weight, a quieter
    // knock an octave and more above it, and darkening noise for the contact. The fast downward
    // glide is what makes a plain tone read as an impact.
    AddTone(b, {.gate = 0.02f,
                .frequency = 160,
                .frequencyEnd = 55,
                .glide = 0.12f,
                .envelope = Env(0.002f, 0.08f, 0, 0.12f),
                .gain = 0.9f});
    AddTone(b, {.gate = 0.01f,
                .frequency = 420,
                .frequencyEnd = 200,
                .glide = 0.05f,
                .timbre = TriangleTimbre(),
                .envelope = Env(0.001f, 0.03f, 0, 0.05f),
                .gain = 0.3f});
    AddNoise(b, {.gate = 0.015f,
                 .envelope = Env(0.001f, 0.04f, 0, 0.07f),
                 .gain = 0.6f,
                 .filter = NoiseFilter::LowPass,
                 .cutoff = 1800,
                 .cutoffEnd = 400,
                 .seed = 31});
    return Finish(std::move(b), "hit", 0.85f);
}

AudioClip GunShot(int32_t rate) {
    Buffer b(rate, 1, 0.5);
    // Closing the low-pass from 4000 to 500 Hz while the noise fades makes the tail duller than
    // the crack, as with a real shot heard outdoors.
    AddNoise(b, {.gate = 0.01f,
                 .envelope = Env(0.001f, 0.05f, 0, 0.32f),
                 .gain = 0.9f,
                 .filter = NoiseFilter::LowPass,
                 .cutoff = 4000,
                 .cutoffEnd = 500,
                 .seed = 41});
    AddTone(b, {.gate = 0.02f,
                .frequency = 140,
                .frequencyEnd = 45,
                .glide = 0.15f,
                .envelope = Env(0.001f, 0.1f, 0, 0.2f),
                .gain = 0.8f});
    return Finish(std::move(b), "gun_shot", 0.85f);
}

AudioClip Cannon(int32_t rate) {
    Buffer b(rate, 1, 1.4);
    // Same build as the gun shot, but lower and slower: the pitch falls to 32 Hz over 0.4 s and
    // the release lasts 0.8 s. The noise layer rings longest, 0.03 + 1.0 = 1.03 s, well inside 1.4
    // s.
    AddTone(b, {.gate = 0.05f,
                .frequency = 90,
                .frequencyEnd = 32,
                .glide = 0.4f,
                .envelope = Env(0.003f, 0.35f, 0, 0.8f),
                .gain = 1.0f});
    AddNoise(b, {.gate = 0.03f,
                 .envelope = Env(0.002f, 0.2f, 0, 1.0f),
                 .gain = 0.8f,
                 .filter = NoiseFilter::LowPass,
                 .cutoff = 1500,
                 .cutoffEnd = 150,
                 .seed = 51});
    // This quiet band of noise around 2500 Hz gives the shot an audible onset on small speakers
    // that hardly reproduce the bass layers.
    AddNoise(b, {.start = 0.01,
                 .gate = 0.01f,
                 .envelope = Env(0.001f, 0.03f, 0, 0.06f),
                 .gain = 0.25f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 2500,
                 .resonance = 0.8f,
                 .seed = 52});
    return Finish(std::move(b), "cannon", 0.9f);
}

AudioClip Explosion(int32_t rate) {
    Buffer b(rate, 1, 2.0);
    AddNoise(b, {.gate = 0.1f,
                 .envelope = Env(0.006f, 0.4f, 0, 1.6f),
                 .gain = 1.0f,
                 .filter = NoiseFilter::LowPass,
                 .cutoff = 2500,
                 .cutoffEnd = 110,
                 .seed = 61});
    AddTone(b, {.gate = 0.1f,
                .frequency = 62,
                .frequencyEnd = 30,
                .glide = 1.0f,
                .envelope = Env(0.005f, 0.6f, 0, 1.2f),
                .gain = 0.8f});
    // The fixed seed makes the crackle the same each time the clip is generated. Values are drawn
    // in the order they are written (start, gain, cutoff), because a braced list is evaluated left
    // to right, so adding, removing or reordering a draw changes the bursts that come after it.
    Random random(62);
    // The counter is unsigned so that 63 + i can initialise the seed without a narrowing error.
    // Each burst gets its own seed, 63 to 68, otherwise all six would share one noise pattern. The
    // latest may start at 1.0 s and ends by 1.09 s, under the tail of the main noise.
    for (uint32_t i = 0; i < 6; ++i)
        AddNoise(b, {.start = random.Range(0.15f, 1.0f),
                     .gate = 0.01f,
                     .envelope = Env(0.002f, 0.03f, 0, 0.08f),
                     .gain = random.Range(0.08f, 0.18f),
                     .filter = NoiseFilter::BandPass,
                     .cutoff = random.Range(900.0f, 2600.0f),
                     .resonance = 1.2f,
                     .seed = 63 + i});
    return Finish(std::move(b), "explosion", 0.9f);
}

AudioClip Splash(int32_t rate) {
    Buffer b(rate, 1, 0.9);
    AddNoise(b, {.gate = 0.05f,
                 .envelope = Env(0.012f, 0.2f, 0, 0.6f),
                 .gain = 0.8f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 1300,
                 .cutoffEnd = 500,
                 .resonance = 0.8f,
                 .seed = 71});
    AddNoise(b, {.gate = 0.02f,
                 .envelope = Env(0.005f, 0.05f, 0, 0.15f),
                 .gain = 0.25f,
                 .filter = NoiseFilter::HighPass,
                 .cutoff = 3000,
                 .seed = 72});
    // Seeded separately from the noise layers, so the droplets stay repeatable; each one draws its
    // pitch, then its start, then its gain.
    Random random(73);
    for (int i = 0; i < 9; ++i) {
        // Drawn into a variable because both ends of the glide need the same value: a droplet at
        // 1000 Hz chirps up to 1600 Hz in 0.04 s, and the fast rise is what sounds like a bubble.
        const float f = random.Range(900.0f, 2000.0f);
        AddTone(b, {.start = random.Range(0.05f, 0.6f),
                    .gate = 0.005f,
                    .frequency = f,
                    .frequencyEnd = f * 1.6f,
                    .glide = 0.04f,
                    .envelope = Env(0.002f, 0.03f, 0, 0.04f),
                    .gain = random.Range(0.12f, 0.28f)});
    }
    return Finish(std::move(b), "splash", 0.75f);
}

AudioClip Click(int32_t rate) {
    Buffer b(rate, 1, 0.07);
    // The whole click has to fit in 0.07 s: the tone takes 0.004 + 0.03 = 0.034 s, and its quick
    // fall from 1400 to 900 Hz makes it a tap rather than a beep.
    AddTone(b, {.gate = 0.004f,
                .frequency = 1400,
                .frequencyEnd = 900,
                .glide = 0.02f,
                .envelope = Env(0.001f, 0.015f, 0, 0.03f),
                .gain = 0.7f});
    AddNoise(b, {.gate = 0.002f,
                 .envelope = Env(0.0005f, 0.004f, 0, 0.005f),
                 .gain = 0.2f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 5000,
                 .seed = 81});
    return Finish(std::move(b), "click", 0.6f);
}

AudioClip LevelUp(int32_t rate) {
    Buffer b(rate, 1, 1.4);
    const float run[] = {72, 76, 79, 84, 88, 91};
    // Six notes of a C major arpeggio, 0.07 s apart, so the last begins at 0.35 s and the held
    // chord at 0.44 s follows after a slightly longer step.
    for (int i = 0; i < 6; ++i)
        AddTone(b, {.start = 0.07 * i,
                    .gate = 0.07f,
                    .frequency = MidiToHz(run[i]),
                    .timbre = MalletTimbre(),
                    .envelope = Env(0.003f, 0.3f, 0, 0.15f),
                    .gain = 0.4f});
    // These are the top three notes of the run, now held with vibrato and detuning. The chord ends
    // at 0.44 + 0.5 + 0.4 = 1.34 s, which sets the buffer length.
    for (float note : {84.0f, 88.0f, 91.0f})
        AddTone(b, {.start = 0.44,
                    .gate = 0.5f,
                    .frequency = MidiToHz(note),
                    .timbre = TriangleTimbre(),
                    .envelope = Env(0.03f, 0.4f, 0.4f, 0.4f),
                    .gain = 0.25f,
                    .vibratoHz = 6.0f,
                    .vibratoDepth = 0.004f,
                    .detuneCents = 8});
    return Finish(std::move(b), "level_up", 0.8f);
}

AudioClip ChestOpen(int32_t rate) {
    Buffer b(rate, 1, 1.25);
    // The creak of the lid: a rough tone creeping from 110 to 145 Hz, with a vibrato of 18 Hz that
    // is fast enough to be heard as a rattle instead of a wavering pitch. The low-passed noise
    // below shares its gate and envelope so that both stop together.
    AddTone(b, {.gate = 0.25f,
                .frequency = 110,
                .frequencyEnd = 145,
                .glide = 0.3f,
                .timbre = SoftSawTimbre(),
                .envelope = Env(0.03f, 1.0f, 0.8f, 0.08f),
                .gain = 0.35f,
                .vibratoHz = 18,
                .vibratoDepth = 0.03f});
    AddNoise(b, {.gate = 0.25f,
                 .envelope = Env(0.03f, 1.0f, 0.8f, 0.08f),
                 .gain = 0.1f,
                 .filter = NoiseFilter::LowPass,
                 .cutoff = 900,
                 .seed = 91});
    // The thump of the lid at 0.3 s overlaps the end of the creak, which releases until 0.25 +
    // 0.08 = 0.33 s, and the sparkle follows from 0.36 s.
    AddTone(b, {.start = 0.3,
                .gate = 0.02f,
                .frequency = 180,
                .frequencyEnd = 80,
                .glide = 0.08f,
                .envelope = Env(0.002f, 0.08f, 0, 0.12f),
                .gain = 0.7f});
    const float sparkle[] = {91, 95, 98, 103};
    for (int i = 0; i < 4; ++i)
        AddTone(b, {.start = 0.36 + 0.06 * i,
                    .gate = 0.03f,
                    .frequency = MidiToHz(sparkle[i]),
                    .timbre = BellTimbre(),
                    .envelope = Env(0.002f, 0.3f, 0, 0.4f),
                    .gain = 0.22f});
    return Finish(std::move(b), "chest_open", 0.8f);
}

AudioClip ErrorBuzz(int32_t rate) {
    Buffer b(rate, 1, 0.45);
    // The second buzz starts at 0.17 s, exactly when this one has finished (0.12 + 0.05), and is
    // four semitones lower, so the pair falls like a refusal. The high sustain of 0.9 keeps both
    // level for the whole gate, unlike the struck sounds.
    AddTone(b, {.gate = 0.12f,
                .frequency = MidiToHz(58),
                .timbre = SoftSquareTimbre(),
                .envelope = Env(0.008f, 1.0f, 0.9f, 0.05f),
                .gain = 0.6f});
    AddTone(b, {.start = 0.17,
                .gate = 0.18f,
                .frequency = MidiToHz(54),
                .timbre = SoftSquareTimbre(),
                .envelope = Env(0.008f, 1.0f, 0.9f, 0.07f),
                .gain = 0.6f});
    return Finish(std::move(b), "error", 0.45f);
}

AudioClip KeyJingle(int32_t rate) {
    Buffer b(rate, 1, 0.9);
    const float notes[] = {88, 95, 100};
    for (int i = 0; i < 3; ++i)
        AddTone(b, {.start = 0.05 * i,
                    .gate = 0.02f,
                    .frequency = MidiToHz(notes[i]),
                    .timbre = BellTimbre(),
                    .envelope = Env(0.002f, 0.25f, 0, 0.4f),
                    .gain = 0.5f});
    AddNoise(b, {.gate = 0.03f,
                 .envelope = Env(0.002f, 0.03f, 0, 0.08f),
                 .gain = 0.08f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 6000,
                 .resonance = 2.0f,
                 .seed = 111});
    return Finish(std::move(b), "key", 0.75f);
}

// Thick bubbling: a low rumble of noise with slow bubbles that pop upwards.
AudioClip LavaBubbles(int32_t rate) {
    Buffer b(rate, 1, 1.6);
    // With a sustain of 1 the long decay has nothing to fall to, so the envelope is a plain fade
    // in, hold and fade out: 1.0 + 0.45 = 1.45 s of the 1.6 s.
    AddNoise(b, {.gate = 1.0f,
                 .envelope = Env(0.15f, 10.0f, 1.0f, 0.45f),
                 .gain = 0.5f,
                 .filter = NoiseFilter::LowPass,
                 .cutoff = 260,
                 .resonance = 1.2f,
                 .seed = 121});
    Random random(122);
    for (int i = 0; i < 7; ++i) {
        // Each bubble rises by the same ratio whatever its pitch, so 100 Hz ends at 220 Hz. The
        // draws run pitch, start, gain; changing their order or number gives different bubbles
        // from seed 122.
        const float f = random.Range(90.0f, 180.0f);
        AddTone(b, {.start = random.Range(0.05f, 1.2f),
                    .gate = 0.03f,
                    .frequency = f,
                    .frequencyEnd = f * 2.2f,
                    .glide = 0.06f,
                    .timbre = TriangleTimbre(),
                    .envelope = Env(0.01f, 0.05f, 0, 0.06f),
                    .gain = random.Range(0.35f, 0.6f)});
    }
    return Finish(std::move(b), "lava", 0.75f);
}

// A magic swell: a detuned chord gliding up an octave over rising filtered noise and a sparkle on top.
AudioClip Summon(int32_t rate) {
    Buffer b(rate, 1, 1.5);
    // The notes are two As with an E between them, without a third, so the chord is neither major
    // nor minor. Adding 12 semitones doubles each frequency, and since the glide lasts as long as
    // the gate (0.8 s), the octave is reached just as the release begins.
    for (float note : {57.0f, 64.0f, 69.0f})
        AddTone(b, {.gate = 0.8f,
                    .frequency = MidiToHz(note),
                    .frequencyEnd = MidiToHz(note + 12),
                    .glide = 0.8f,
                    .timbre = SoftSawTimbre(),
                    .envelope = Env(0.35f, 2.0f, 0.8f, 0.5f),
                    .gain = 0.3f,
                    .vibratoHz = 6.0f,
                    .vibratoDepth = 0.006f,
                    .detuneCents = 10});
    AddNoise(b, {.gate = 0.8f,
                 .envelope = Env(0.5f, 2.0f, 0.8f, 0.4f),
                 .gain = 0.25f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 500,
                 .cutoffEnd = 4000,
                 .resonance = 2.0f,
                 .seed = 131});
    // The bell enters at 0.75 s, shortly before the swell is let go, and rings over its release
    // until 1.4 s.
    AddTone(b, {.start = 0.75,
                .gate = 0.05f,
                .frequency = MidiToHz(93),
                .timbre = BellTimbre(),
                .envelope = Env(0.005f, 0.3f, 0, 0.6f),
                .gain = 0.2f});
    return Finish(std::move(b), "summon", 0.75f);
}

// A short "arr!" of a voice: harmonics of a falling pitch weighted by the formants of an open vowel.
AudioClip Shout(int32_t rate) {
    Buffer b(rate, 1, 0.75);
    constexpr float kPitch = 150;
    const struct {
        float centre, width, gain;
    } formants[] = {{700, 130, 1.0f}, {1200, 150, 0.5f}, {2500, 250, 0.25f}};
    // The voice is built as a list of harmonics, each with a multiple of the pitch and a strength.
    // The weights are worked out once at 150 Hz and not again while the tone glides down to 120
    // Hz.
    std::vector<Partial> vowel;
    // Sixteen harmonics reach 16 × 150 = 2400 Hz, just far enough to touch the third formant at
    // 2500 Hz.
    for (int k = 1; k <= 16; ++k) {
        const float f = kPitch * static_cast<float>(k);
        // A small floor keeps the harmonics that lie between formants from vanishing altogether.
        float weight = 0.02f;
        for (const auto& fm : formants) {
            const float x = (f - fm.centre) / fm.width;
            // Each formant adds a bell curve around its centre. Harmonic 5 at 750 Hz is 50 Hz from
            // the first one, so x is about 0.38 and it gains about 0.93; with the floor and a
            // trace of the second formant its weight is about 0.95.
            weight += fm.gain * std::exp(-0.5f * x * x);
        }
        // Dividing by k makes higher harmonics weaker, much as in a real voice: harmonic 5 ends at
        // about 0.19, while harmonic 8, right on the second formant, ends at about 0.065.
        vowel.push_back({static_cast<float>(k), weight / static_cast<float>(k), 1});
    }
    AddTone(b, {.gate = 0.4f,
                .frequency = kPitch,
                .frequencyEnd = kPitch * 0.8f,
                .glide = 0.45f,
                .timbre = vowel,
                .envelope = Env(0.04f, 0.6f, 0.6f, 0.2f),
                .gain = 0.8f,
                .vibratoHz = 9.0f,
                .vibratoDepth = 0.02f});
    AddNoise(b, {.gate = 0.35f,
                 .envelope = Env(0.03f, 0.6f, 0.5f, 0.2f),
                 .gain = 0.06f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 1200,
                 .resonance = 1.0f,
                 .seed = 141});
    return Finish(std::move(b), "shout", 0.8f);
}

// --- music -----------------------------------------------------------------------------------------

struct Chord {
    // A MIDI note number; the intervals are semitones above it, so root 57 with kMinor gives 57,
    // 60 and 64.
    float root;
    std::vector<float> intervals;
};
const std::vector<float> kMajor{0, 4, 7};
const std::vector<float> kMinor{0, 3, 7};

// Every chord tone of each bar at the positions of `hits` (beat, beats, velocity; the note is ignored).
std::vector<NoteEvent> Comp(const std::vector<Chord>& chords, const std::vector<NoteEvent>& hits,
                            double beatsPerBar) {
    // Events come out bar by bar, then hit by hit, then chord tone by chord tone. In the island
    // tune, the hit at beat 0.5 in the second bar (root 55, major) becomes notes 55, 59 and 62 at
    // beat 4.5. Chords may have any number of tones; no chords or no hits give an empty track.
    std::vector<NoteEvent> out;
    for (size_t bar = 0; bar < chords.size(); ++bar)
        for (const auto& h : hits)
            for (float interval : chords[bar].intervals)
                out.push_back({static_cast<double>(bar) * beatsPerBar + h.beat, h.beats,
                               chords[bar].root + interval, h.velocity});
    return out;
}

// One root for each bar, in bar order, for use with PerBar. The shift is in semitones: -24 moves a
// root of 60 down two octaves to 36, into the bass.
std::vector<float> Roots(const std::vector<Chord>& chords, float octaveShift) {
    std::vector<float> roots;
    for (const auto& c : chords) roots.push_back(c.root + octaveShift);
    return roots;
}

// Takes its position in seconds, not beats, unlike the note events, so callers convert first.
void Kick(Buffer& b, double at, float gain) {
    AddTone(b, {.start = at,
                .gate = 0.01f,
                .frequency = 110,
                .frequencyEnd = 45,
                .glide = 0.08f,
                .envelope = Env(0.002f, 0.09f, 0, 0.12f),
                .gain = gain});
}

// The caller passes a new seed for each stroke; with a constant one, every stroke would be an
// identical copy and sound mechanical.
void Shaker(Buffer& b, double at, float gain, uint32_t seed) {
    AddNoise(b, {.start = at,
                 .gate = 0.01f,
                 .envelope = Env(0.004f, 0.02f, 0, 0.04f),
                 .gain = gain,
                 .pan = 0.35f,
                 .filter = NoiseFilter::BandPass,
                 .cutoff = 7000,
                 .resonance = 0.9f,
                 .seed = seed});
}

// Bright and bouncy: C major, mallet melody over off-beat chords, soft kick and shaker.
AudioClip MusicIsland(int32_t rate) {
    constexpr float bpm = 112;
    constexpr double bar = 4;
    const std::vector<Chord> chords{{60, kMajor}, {55, kMajor}, {57, kMinor}, {53, kMajor},
                                    {60, kMajor}, {55, kMajor}, {53, kMajor}, {60, kMajor}};
    const double beats = bar * static_cast<double>(chords.size());
    // Sized to whole bars, so the first beat falls due exactly when the clip ends: 8 bars × 4 = 32
    // beats, and 32 × 60 / 112 is about 17.14 s. Adding a chord lengthens the buffer by itself,
    // but the melody is written out by hand and has to be extended to match.
    Buffer b(rate, 2, beats * 60.0 / bpm, true);

    AddTrack(
        b, bpm, {.timbre = TriangleTimbre(), .envelope = Env(0.005f, 0.25f, 0.3f, 0.08f), .gain = 0.5f},
        PerBar({{0, 1, 0, 1}, {1.5, 0.5, 7, 0.6f}, {2, 1, 0, 0.9f}, {3, 0.5, 7, 0.6f}, {3.5, 0.5, 12, 0.5f}},
               Roots(chords, -24), bar));
    AddTrack(b, bpm,
             {.timbre = MalletTimbre(),
              .envelope = Env(0.003f, 0.18f, 0, 0.1f),
              .gain = 0.12f,
              .pan = -0.35f,
              .gateFraction = 0.5f},
             Comp(chords,
                  {{0.5, 0.5, 0, 0.8f}, {1.5, 0.5, 0, 0.6f}, {2.5, 0.5, 0, 0.8f}, {3.5, 0.5, 0, 0.6f}}, bar));
    // Beats count from the start of the piece, not of the bar. The last note starts at 30 and
    // lasts 2, filling the 32 beats exactly.
    const std::vector<NoteEvent> melody{
        {0, 1, 76, 1},        {1, 0.5, 79, 0.8f},    {1.5, 0.5, 81, 0.8f}, {2, 1.5, 79, 0.9f},
        {3.5, 0.5, 76, 0.7f}, {4, 1, 74, 1},         {5, 0.5, 76, 0.8f},   {5.5, 0.5, 74, 0.8f},
        {6, 2, 71, 0.9f},     {8, 1, 72, 1},         {9, 0.5, 76, 0.8f},   {9.5, 0.5, 79, 0.8f},
        {10, 1, 81, 0.9f},    {11, 1, 84, 0.8f},     {12, 1.5, 81, 1},     {13.5, 0.5, 79, 0.7f},
        {14, 2, 77, 0.9f},    {16, 1, 76, 1},        {17, 0.5, 79, 0.8f},  {17.5, 0.5, 81, 0.8f},
        {18, 1.5, 84, 0.9f},  {19.5, 0.5, 81, 0.7f}, {20, 1, 79, 1},       {21, 1, 76, 0.8f},
        {22, 2, 74, 0.9f},    {24, 1, 77, 1},        {25, 0.5, 76, 0.8f},  {25.5, 0.5, 74, 0.8f},
        {26, 2, 72, 0.9f},    {28, 1, 74, 0.8f},     {29, 1, 76, 0.8f},    {30, 2, 72, 1}};
    AddTrack(b, bpm,
             {.timbre = MalletTimbre(),
              .envelope = Env(0.004f, 0.35f, 0.15f, 0.2f),
              .gain = 0.32f,
              .pan = 0.2f,
              .gateFraction = 0.8f},
             melody);
    const double secondsPerBeat = 60.0 / bpm;
    // Each position is computed from the beat number instead of by adding up steps, so rounding
    // errors don't build up. Kicks fall on beats 1 and 3 of the bar, and the shaker is louder
    // between the beats (0.09) than on them (0.05), which gives the bounce. The seeds run from 100
    // and from 200, and stay distinct as long as there are no more than 100 beats.
    for (int beat = 0; beat < static_cast<int>(beats); ++beat) {
        if (beat % 2 == 0) Kick(b, beat * secondsPerBeat, 0.45f);
        Shaker(b, beat * secondsPerBeat, 0.05f, 100u + static_cast<uint32_t>(beat));
        Shaker(b, (beat + 0.5) * secondsPerBeat, 0.09f, 200u + static_cast<uint32_t>(beat));
    }
    Normalize(b, 0.7f);
    return ToClip(std::move(b), "music_island");
}

// A rolling waltz in D minor: warm pad, swaying bass, a singing lead and the wash of waves.
AudioClip MusicSea(int32_t rate) {
    constexpr float bpm = 132;
    constexpr double bar = 3;
    const std::vector<Chord> chords{{62, kMinor}, {60, kMajor}, {58, kMajor}, {60, kMajor},
                                    {62, kMinor}, {65, kMajor}, {60, kMajor}, {62, kMinor}};
    const double beats = bar * static_cast<double>(chords.size());
    // 8 bars of 3 beats at 132 bpm, about 10.9 s. The surf is measured in fractions of this: each
    // swell rises for 0.2 and falls for 0.3 of it, so the first ends at the half, where the second
    // begins, and the second ends with the loop.
    const double length = beats * 60.0 / bpm;
    Buffer b(rate, 2, length, true);

    AddTrack(b, bpm,
             {.timbre = SoftSawTimbre(),
              .envelope = Env(0.35f, 2.0f, 0.7f, 0.6f),
              .gain = 0.1f,
              .pan = -0.25f,
              .detuneCents = 7,
              .gateFraction = 0.95f},
             Comp(chords, {{0, 3, 0, 1}}, bar));
    AddTrack(b, bpm, {.timbre = TriangleTimbre(), .envelope = Env(0.01f, 0.4f, 0.4f, 0.15f), .gain = 0.5f},
             PerBar({{0, 2, 0, 1}, {2, 1, 7, 0.6f}}, Roots(chords, -24), bar));
    // As in the island tune, the beats are absolute and the line must fill the loop: the last note
    // runs from beat 21 to 24.
    const std::vector<NoteEvent> melody{
        {0, 2, 74, 1},     {2, 1, 72, 0.8f},  {3, 1.5, 72, 0.9f},  {4.5, 0.5, 74, 0.7f},
        {5, 1, 76, 0.8f},  {6, 2, 74, 0.9f},  {8, 1, 72, 0.7f},    {9, 3, 72, 0.8f},
        {12, 2, 77, 1},    {14, 1, 76, 0.8f}, {15, 1.5, 81, 0.9f}, {16.5, 0.5, 79, 0.7f},
        {17, 1, 77, 0.8f}, {18, 2, 76, 0.9f}, {20, 1, 72, 0.7f},   {21, 3, 74, 0.9f}};
    AddTrack(b, bpm,
             {.timbre = TriangleTimbre(),
              .envelope = Env(0.04f, 0.8f, 0.5f, 0.3f),
              .gain = 0.3f,
              .pan = 0.2f,
              .vibratoHz = 5.0f,
              .vibratoDepth = 0.004f,
              .gateFraction = 0.85f},
             melody);
    // Two slow swells of surf per loop.
    for (int i = 0; i < 2; ++i)
        AddNoise(b, {.start = length * 0.5 * i,
                     .gate = static_cast<float>(length * 0.2),
                     .envelope =
                         Env(static_cast<float>(length * 0.2), 10.0f, 1.0f, static_cast<float>(length * 0.3)),
                     .gain = 0.12f,
                     .pan = i == 0 ? -0.4f : 0.4f,
                     .filter = NoiseFilter::LowPass,
                     .cutoff = 500,
                     .seed = 300u + static_cast<uint32_t>(i)});
    Normalize(b, 0.7f);
    return ToClip(std::move(b), "music_sea");
}

// Slow and spacious: sustained sine pads and a sparse bell line.
AudioClip MusicCalm(int32_t rate) {
    constexpr float bpm = 70;
    constexpr double bar = 4;
    // Four-note chords with a seventh, one for each bar, so the pad gets four voices where the
    // other two pieces have three.
    const std::vector<Chord> chords{
        {53, {0, 4, 7, 11}}, {57, {0, 3, 7, 10}}, {50, {0, 3, 7, 10}}, {55, {0, 4, 7, 10}}};
    const double beats = bar * static_cast<double>(chords.size());
    Buffer b(rate, 2, beats * 60.0 / bpm, true);

    // The timbre is a fundamental plus a second harmonic at a quarter of its strength, which keeps
    // the pad soft. Its 1.2 s release lets each chord fade under the slow 0.9 s attack of the next
    // one.
    AddTrack(b, bpm,
             {.timbre = {{1, 1, 1}, {2, 0.25f, 1}},
              .envelope = Env(0.9f, 3.0f, 0.8f, 1.2f),
              .gain = 0.12f,
              .pan = -0.15f,
              .detuneCents = 4,
              .gateFraction = 0.9f},
             Comp(chords, {{0, 4, 0, 1}}, bar));
    AddTrack(b, bpm, {.envelope = Env(0.3f, 2.0f, 0.6f, 0.8f), .gain = 0.35f},
             PerBar({{0, 4, 0, 1}}, Roots(chords, -12), bar));
    const std::vector<NoteEvent> bells{{0, 2, 77, 0.8f},  {2.5, 1.5, 76, 0.6f}, {4, 2, 72, 0.8f},
                                       {6, 2, 76, 0.6f},  {8, 3, 74, 0.8f},     {11, 1, 72, 0.5f},
                                       {12, 2, 74, 0.7f}, {14, 2, 71, 0.6f}};
    // The envelope has no sustain, so the bells ring by their decay and release, and a gate of
    // just 0.3 of the written length is enough.
    AddTrack(b, bpm,
             {.timbre = BellTimbre(),
              .envelope = Env(0.01f, 1.2f, 0, 1.5f),
              .gain = 0.22f,
              .pan = 0.25f,
              .gateFraction = 0.3f},
             bells);
    // A lower peak than the 0.7 of the other two pieces, so this one stays quieter.
    Normalize(b, 0.6f);
    return ToClip(std::move(b), "music_calm");
}

// The one table behind the three public functions; a new sound has to be added here to be found.
// The key is what callers ask for, and the recipe repeats it as the name of the clip, so the two
// have to be kept equal by hand. The list is built on first call, and its order is the order of
// ProceduralClipNames.
const std::vector<std::pair<std::string, Generator>>& Generators() {
    static const std::vector<std::pair<std::string, Generator>> generators{
        {"coin", Coin},
        {"cash_tick", CashTick},
        {"unlock", Unlock},
        {"sword_swing", SwordSwing},
        {"hit", Hit},
        {"gun_shot", GunShot},
        {"cannon", Cannon},
        {"explosion", Explosion},
        {"splash", Splash},
        {"click", Click},
        {"level_up", LevelUp},
        {"chest_open", ChestOpen},
        {"error", ErrorBuzz},
        {"key", KeyJingle},
        {"lava", LavaBubbles},
        {"summon", Summon},
        {"shout", Shout},
        {"music_island", MusicIsland},
        {"music_sea", MusicSea},
        {"music_calm", MusicCalm},
    };
    return generators;
}

}  // namespace

// Copied out of the table once, on the first call; the returned reference stays valid until the
// program's statics are destroyed.
const std::vector<std::string>& ProceduralClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, generator] : Generators()) out.push_back(name);
        return out;
    }();
    return names;
}

// Compares the exact name, including case, and generates nothing. A true result doesn't promise a
// clip, as GenerateProceduralClip also refuses low sample rates.
bool HasProceduralClip(std::string_view name) {
    const auto& g = Generators();
    return std::any_of(g.begin(), g.end(), [&](const auto& entry) { return entry.first == name; });
}

// Runs the recipe anew on each call and keeps no copy, so callers who play a sound often should
// hold on to the clip. An empty result means either an unknown name or a rate below 8000 Hz.
std::optional<AudioClip> GenerateProceduralClip(std::string_view name, int32_t sampleRate) {
    // At 8000 Hz, the lowest rate accepted, nothing above 4000 Hz can be represented, so the
    // brighter layers already suffer there.
    if (sampleRate < 8000) return std::nullopt;
    for (const auto& [n, generator] : Generators())
        if (n == name) return generator(sampleRate);
    return std::nullopt;
}

}  // namespace engine
