// Building blocks of procedural sound: additive voices with envelopes and glides, filtered noise, and a
// note sequencer whose tails wrap around so music loops without a seam.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine::synth {

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
float MidiToHz(float note);

// Attack (smooth rise), exponential decay towards the sustain level while the gate is held, then a
// release that reaches exactly zero after `release` seconds.
struct Envelope {
    float attack = 0.005f;  // seconds
    float decay = 0.2f;     // time constant, seconds
    float sustain = 0.0f;   // level held while the gate is open
    float release = 0.05f;  // seconds
    // Level at time t (seconds since the note began) of a note held for `gate` seconds.
    float Value(float t, float gate) const;
};

// One sine component of a voice: frequency ratio to the note, relative gain, and how much faster
// (< 1) or slower (> 1) it decays than the envelope says.
struct Partial {
    float ratio = 1;
    float gain = 1;
    float decayScale = 1;
};

// Timbres: sine-sum approximations kept to a few low harmonics, so nothing buzzes or aliases.
std::vector<Partial> SineTimbre();
std::vector<Partial> TriangleTimbre();
std::vector<Partial> SoftSquareTimbre();
std::vector<Partial> SoftSawTimbre();
std::vector<Partial> MalletTimbre();  // marimba-like: fundamental and a fast-fading fourth partial
std::vector<Partial> BellTimbre();    // inharmonic partials that fade from the top down

// Interleaved float buffer being mixed into. With `wrap` set, whatever is written past the end lands at
// the start again (loop rendering); otherwise it is dropped.
class Buffer {
  public:
    Buffer(int32_t sampleRate, int32_t channels, double seconds, bool wrap = false);
    int32_t sampleRate() const { return rate_; }
    int32_t channels() const { return channels_; }
    int64_t frames() const { return frames_; }
    // Adds a mono value at a frame, panned (-1 left .. 1 right, equal power) on stereo buffers.
    void Add(int64_t frame, float value, float pan);
    // The same with the two side gains already worked out (stereo only; mono takes the value as is).
    void AddPanned(int64_t frame, float value, float left, float right);
    std::vector<float>& data() { return data_; }

  private:
    int32_t rate_;
    int32_t channels_;
    int64_t frames_;
    bool wrap_;
    std::vector<float> data_;
};

struct Tone {
    double start = 0;   // seconds
    float gate = 0.1f;  // seconds the note is held before its release
    float frequency = 440;
    float frequencyEnd = 0;  // > 0: exponential glide to this frequency over `glide` seconds
    float glide = 0;
    std::vector<Partial> timbre = SineTimbre();
    Envelope envelope;
    float gain = 0.5f;
    float pan = 0;
    float vibratoHz = 0;
    float vibratoDepth = 0;  // fraction of the frequency
    float detuneCents = 0;   // > 0: a second copy this far sharp, for a gentle chorus
};
void AddTone(Buffer& buffer, const Tone& tone);

enum class NoiseFilter : uint8_t { LowPass, BandPass, HighPass };

struct NoiseBurst {
    double start = 0;
    float gate = 0.1f;
    Envelope envelope;
    float gain = 0.3f;
    float pan = 0;
    NoiseFilter filter = NoiseFilter::LowPass;
    float cutoff = 2000;     // Hz at the start
    float cutoffEnd = 0;     // > 0: exponential sweep to this over the note (gate + release)
    float resonance = 0.7f;  // filter Q
    uint32_t seed = 1;
};
void AddNoise(Buffer& buffer, const NoiseBurst& burst);

// Scales the whole buffer so its peak is `peak` (a silent buffer stays silent) and clamps to [-1, 1].
void Normalize(Buffer& buffer, float peak);
// Short linear fades at both ends, so a one-shot never starts or stops with a click.
void FadeEdges(Buffer& buffer, float seconds);
AudioClip ToClip(Buffer&& buffer, std::string name);

// A sequenced note: position and length in beats, pitch as a MIDI note number.
struct NoteEvent {
    double beat = 0;
    double beats = 1;
    float note = 60;
    float velocity = 1;
};

// How a sequenced track sounds; every note becomes one Tone of this kind.
struct Instrument {
    std::vector<Partial> timbre = SineTimbre();
    Envelope envelope;
    float gain = 0.3f;
    float pan = 0;
    float detuneCents = 0;
    float vibratoHz = 0;
    float vibratoDepth = 0;
    float gateFraction = 0.9f;  // share of the note length the gate stays open
};
void AddTrack(Buffer& buffer, float bpm, const Instrument& instrument, const std::vector<NoteEvent>& notes);

// Notes written compactly: a chord or melody line repeated per bar. `pattern` lists (beat, beats,
// note offset, velocity); `roots` gives the root note of each successive bar.
std::vector<NoteEvent> PerBar(const std::vector<NoteEvent>& pattern, const std::vector<float>& roots,
                              double beatsPerBar);

}  // namespace engine::synth
