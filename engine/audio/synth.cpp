// Procedural sound primitives: envelopes, additive tones, filtered noise, sequenced tracks.
#include "engine/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

// Builds sounds by adding layers into a shared Buffer: AddTone sums sine partials under envelopes,
// AddNoise filters seeded white noise, and AddTrack turns notes timed in beats into tones. These
// all write through Buffer::AddPanned, which wraps or drops frames and applies the side gains.
// Normalize and FadeEdges work on the finished mix, and ToClip comes last because it moves the
// samples out of the buffer.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Has zero slope at both ends, which softens the attack; 0.25 gives 0.0625 * 2.5 = 0.156. Callers
// keep x between 0 and 1.
float SmoothStep(float x) {
    return x * x * (3.0f - 2.0f * x);
}

// Level while the gate is open.
float HeldLevel(const Envelope& e, float t) {
    // With a zero attack this test fails for every t from 0 up, so the division never meets a
    // zero.
    if (t < e.attack) return SmoothStep(t / e.attack);
    if (e.decay <= 0) return e.sustain;
    // The gap above sustain shrinks to 37% per decay constant: with sustain 0.5 the level one
    // constant after the attack is 0.5 + 0.5 * 0.368 = 0.684.
    return e.sustain + (1.0f - e.sustain) * std::exp(-(t - std::max(e.attack, 0.0f)) / e.decay);
}

// Zavalishin's trapezoidal state-variable filter: stable for cutoffs swept per sample.
class StateVariableFilter {
  public:
    float Process(float input, float cutoff, float q, float rate, NoiseFilter mode) {
        if (cutoff != cutoff_ || q != q_) {
            cutoff_ = cutoff;
            q_ = q;
            // The tangent below grows without bound towards half the sample rate, so the cutoff is
            // capped, at 19845 Hz for 44100.
            const float fc = std::clamp(cutoff, 20.0f, 0.45f * rate);
            g_ = std::tan(std::numbers::pi_v<float> * fc / rate);
            k_ = 1.0f / std::max(q, 0.05f);
        }
        const float g = g_;
        const float k = k_;
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;
        // ic1_ and ic2_ carry the two integrators from sample to sample; v1 is the band output and
        // v2 the low output. Calls must therefore follow sample order, with one filter per sound.
        const float v3 = input - ic2_;
        const float v1 = a1 * ic1_ + a2 * v3;
        const float v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        switch (mode) {
            case NoiseFilter::LowPass:
                return v2;
            case NoiseFilter::BandPass:
                return v1 * k;  // unity gain at the centre
            case NoiseFilter::HighPass:
                // What is left of the input once the damped band part and the low part are taken
                // away.
                return input - k * v1 - v2;
        }
        return v2;
    }

  private:
    float ic1_ = 0;
    float ic2_ = 0;
    float cutoff_ = -1;  // coefficients are recomputed only when the cutoff or Q moves
    float q_ = -1;
    float g_ = 0;
    float k_ = 1;
};

// White noise in [-1, 1] from xorshift32; the same seed gives the same sound everywhere.
class WhiteNoise {
  public:
    // Xorshift turns zero into zero for ever, so a zero seed is replaced by a fixed non-zero one.
    explicit WhiteNoise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // The top 24 bits fit a float exactly; 0 to 16777215 divided by 8388607.5 spans 0 to 2,
        // then shifts down by 1.
        return static_cast<float>(state_ >> 8) / 8388607.5f - 1.0f;
    }

  private:
    uint32_t state_;
};

int64_t ToFrame(double seconds, int32_t rate) {
    return static_cast<int64_t>(std::llround(seconds * rate));
}

// Equal-power gains of a pan position, scaled so the centre is unity on both sides.
struct PanGains {
    float left = 1;
    float right = 1;
};
PanGains GainsOf(float pan) {
    // Pan -1 to 1 becomes 0 to 90 degrees. Hard left gives gains of 1.414 and 0, and the squares
    // of the two gains add up to 2 at every position.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    return {std::cos(angle) * std::numbers::sqrt2_v<float>, std::sin(angle) * std::numbers::sqrt2_v<float>};
}

// The envelope of one partial, stepped sample by sample: the decay is a running product rather than
// an exp() per sample, which keeps long pads cheap to render.
class SteppedEnvelope {
  public:
    SteppedEnvelope(const Envelope& e, float decayScale, float rate, float gate)
        : env_(e), gate_(gate), dt_(1.0f / rate) {
        const float decay = e.decay * decayScale;
        // The decay per sample: 0.2 s at 44100 Hz gives exp(-1/8820), about 0.99989. A zero decay
        // gives 0, so the level falls to sustain after one sample at full height.
        factor_ = decay > 0 ? std::exp(-dt_ / decay) : 0.0f;
    }
    // Level at t = i / rate for i = 0, 1, 2 ... called once per sample in order.
    float Next(float t) {
        if (t <= gate_) {
            if (t < env_.attack) {
                held_ = SmoothStep(t / env_.attack);
            } else {
                // The term is used before it is multiplied, so the first sample after the attack
                // is at exactly 1.
                held_ = env_.sustain + (1.0f - env_.sustain) * decayTerm_;
                decayTerm_ *= factor_;
            }
            return held_;
        }
        if (env_.release <= 0) return 0;
        const float u = (t - gate_) / env_.release;
        // held_ is still the level of the last gated sample, so a note let go during its attack
        // fades from the height it had reached.
        return u >= 1 ? 0.0f : held_ * (1.0f - u) * (1.0f - u);
    }

  private:
    Envelope env_;
    float gate_;
    float dt_;
    float factor_ = 0;
    float decayTerm_ = 1;
    float held_ = 0;
};

void AddOneVoice(Buffer& buffer, const Tone& tone, float detuneRatio, float gainScale) {
    const float rate = static_cast<float>(buffer.sampleRate());
    const int64_t first = ToFrame(tone.start, buffer.sampleRate());
    // The tail needs frames beyond the gate: a gate of 0.5 s and a release of 0.25 s at 44100 Hz
    // give 33075.
    const auto count = static_cast<int64_t>(std::ceil((tone.gate + tone.envelope.release) * rate));
    float partialSum = 0;
    for (const auto& p : tone.timbre) partialSum += p.gain;
    // The sum is a divisor below, so an empty timbre or one without a positive total adds nothing.
    if (partialSum <= 0) return;

    std::vector<SteppedEnvelope> envelopes;
    envelopes.reserve(tone.timbre.size());
    for (const auto& p : tone.timbre) envelopes.emplace_back(tone.envelope, p.decayScale, rate, tone.gate);
    const PanGains pan = GainsOf(tone.pan);
    // With positive partial gains, dividing by their sum keeps the voice within tone.gain however
    // many partials it has.
    const float scale = tone.gain * gainScale / partialSum;
    const bool glides = tone.frequencyEnd > 0 && tone.glide > 0;
    const float glideRatio = glides ? tone.frequencyEnd / tone.frequency : 1.0f;
    // Timbres of whole harmonics (all but the bell) take sin(k x) from sin x and cos x by the
    // Chebyshev recurrence: one sine and one cosine per sample instead of one sine per partial.
    constexpr int kMaxHarmonic = 16;
    bool harmonic = true;
    int topHarmonic = 1;
    for (const auto& p : tone.timbre) {
        const auto k = static_cast<int>(p.ratio);
        // One ratio such as 2.76, or one above 16, sends the whole timbre down the slower path.
        // The limit also keeps the index into sines within the array.
        if (static_cast<float>(k) != p.ratio || k < 1 || k > kMaxHarmonic) harmonic = false;
        topHarmonic = std::max(topHarmonic, k);
    }
    std::array<float, kMaxHarmonic + 1> sines{};
    // One phase for the fundamental; every partial runs at its ratio of it, so glides and vibrato
    // move them together.
    double phase = 0;
    for (int64_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        float frequency = tone.frequency * detuneRatio;
        // A power makes the glide even in pitch: from 400 to 100 Hz the midpoint is 200, not 250.
        // The min holds the final frequency once the glide is over.
        if (glides) frequency *= std::pow(glideRatio, std::min(t / tone.glide, 1.0f));
        if (tone.vibratoDepth > 0)
            frequency *= 1.0f + tone.vibratoDepth * static_cast<float>(std::sin(kTwoPi * tone.vibratoHz * t));
        // Only the fraction of the cycle count goes to float, so long notes keep their precision.
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(phase - std::floor(phase));
        if (harmonic) {
            const float c = std::cos(angle);
            sines[1] = std::sin(angle);
            // sines[0] stays 0, so the first step gives 2 cos x sin x = sin 2x, and each later one
            // builds on the two before it.
            for (int k = 1; k < topHarmonic; ++k)
                sines[static_cast<size_t>(k + 1)] =
                    2.0f * c * sines[static_cast<size_t>(k)] - sines[static_cast<size_t>(k - 1)];
        }
        float value = 0;
        for (size_t p = 0; p < tone.timbre.size(); ++p) {
            const Partial& partial = tone.timbre[p];
            // Next has to run even for a partial skipped on the next line, or its running decay
            // would fall behind the time.
            const float level = envelopes[p].Next(t);
            // Partials above half the sample rate would fold back as false lower tones. The test
            // is made per sample, so a glide can bring a partial in or out.
            if (level < 1e-6f || frequency * partial.ratio >= 0.45f * rate) continue;
            if (harmonic) {
                value += partial.gain * level * sines[static_cast<size_t>(partial.ratio)];
            } else {
                // Multiply first, then take the fraction: phase 1.5 at ratio 2.76 is 4.14 cycles,
                // so 0.14. Taking the fraction of phase first would make the wave jump at each
                // whole cycle.
                const double cycles = phase * partial.ratio;
                const auto turn = static_cast<float>(cycles - std::floor(cycles));
                value += partial.gain * level * std::sin(2.0f * std::numbers::pi_v<float> * turn);
            }
        }
        buffer.AddPanned(first + i, value * scale, pan.left, pan.right);
        // Adding up small steps, instead of multiplying time by frequency, lets the pitch change
        // without a break in the wave.
        phase += static_cast<double>(frequency / rate);
    }
}

}  // namespace

// Twelve steps double the frequency, so note 81 gives 880 Hz; fractional notes fall in between.
float MidiToHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

// The stateless counterpart of SteppedEnvelope, used by AddNoise: it can be asked for any t, at
// the cost of an exp() per call in the decay. The release starts from the level held at the gate.
float Envelope::Value(float t, float gate) const {
    if (t < 0) return 0;
    if (t <= gate) return HeldLevel(*this, t);
    if (release <= 0) return 0;
    const float u = (t - gate) / release;
    if (u >= 1) return 0;
    return HeldLevel(*this, gate) * (1.0f - u) * (1.0f - u);
}

// Entries in these lists are ratio, gain and decayScale, in that order.
std::vector<Partial> SineTimbre() {
    return {{1, 1, 1}};
}
std::vector<Partial> TriangleTimbre() {
    // Odd harmonics with gains of 1/k squared, the spectrum of a triangle wave cut off after the
    // fifth.
    return {{1, 1, 1}, {3, 1.0f / 9, 1}, {5, 1.0f / 25, 1}};
}
std::vector<Partial> SoftSquareTimbre() {
    return {{1, 1, 1}, {3, 0.33f, 0.8f}, {5, 0.15f, 0.6f}, {7, 0.07f, 0.5f}};
}
std::vector<Partial> SoftSawTimbre() {
    return {{1, 1, 1}, {2, 0.45f, 0.9f}, {3, 0.25f, 0.8f}, {4, 0.12f, 0.7f}, {5, 0.06f, 0.6f}};
}
std::vector<Partial> MalletTimbre() {
    return {{1, 1, 1}, {4, 0.35f, 0.25f}, {10, 0.08f, 0.1f}};
}
std::vector<Partial> BellTimbre() {
    return {{1, 1, 1}, {2.0f, 0.5f, 0.7f}, {2.76f, 0.35f, 0.5f}, {5.4f, 0.15f, 0.3f}, {8.93f, 0.06f, 0.2f}};
}

// At least one frame exists, so the wrap in AddPanned never divides by zero. data_ is sized from
// frames_ and channels_, so it must stay declared after them.
Buffer::Buffer(int32_t sampleRate, int32_t channels, double seconds, bool wrap)
    : rate_(sampleRate),
      channels_(channels),
      frames_(std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds * sampleRate)))),
      wrap_(wrap),
      data_(static_cast<size_t>(frames_ * channels)) {}

void Buffer::Add(int64_t frame, float value, float pan) {
    const PanGains gains = GainsOf(pan);
    AddPanned(frame, value, gains.left, gains.right);
}

void Buffer::AddPanned(int64_t frame, float value, float left, float right) {
    if (wrap_) {
        frame %= frames_;
        // The remainder keeps the sign of the frame: in a buffer of 100, frame -1 stays -1 and
        // becomes 99 here.
        if (frame < 0) frame += frames_;
    } else if (frame < 0 || frame >= frames_) {
        return;
    }
    const auto base = static_cast<size_t>(frame * channels_);
    if (channels_ == 1) {
        data_[base] += value;
        return;
    }
    data_[base] += value * left;
    data_[base + 1] += value * right;
}

void AddTone(Buffer& buffer, const Tone& tone) {
    // A glide divides by the frequency, so zero must not get through.
    if (tone.frequency <= 0 || tone.gain == 0) return;
    if (tone.detuneCents > 0) {
        // Half gain each keeps the pair within the level of a single voice. At 12 cents the second
        // copy of 440 Hz runs at 443.06, which beats about three times a second.
        AddOneVoice(buffer, tone, 1.0f, 0.5f);
        AddOneVoice(buffer, tone, std::exp2(tone.detuneCents / 1200.0f), 0.5f);
    } else {
        AddOneVoice(buffer, tone, 1.0f, 1.0f);
    }
}

void AddNoise(Buffer& buffer, const NoiseBurst& burst) {
    const float rate = static_cast<float>(buffer.sampleRate());
    const int64_t first = ToFrame(burst.start, buffer.sampleRate());
    const float total = burst.gate + burst.envelope.release;
    const auto count = static_cast<int64_t>(std::ceil(total * rate));
    const bool sweeps = burst.cutoffEnd > 0 && total > 0;
    const float sweepRatio = sweeps ? burst.cutoffEnd / burst.cutoff : 1.0f;
    // Generator and filter start afresh per burst, so a burst sounds the same whatever was
    // rendered before it.
    WhiteNoise noise(burst.seed);
    StateVariableFilter filter;
    const PanGains pan = GainsOf(burst.pan);
    for (int64_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        // The exponential sweep also covers the release: from 4000 to 1000 Hz it passes 2000
        // halfway through.
        const float cutoff = sweeps ? burst.cutoff * std::pow(sweepRatio, t / total) : burst.cutoff;
        const float filtered = filter.Process(noise.Next(), cutoff, burst.resonance, rate, burst.filter);
        buffer.AddPanned(first + i, filtered * burst.envelope.Value(t, burst.gate) * burst.gain, pan.left,
                         pan.right);
    }
}

void Normalize(Buffer& buffer, float peak) {
    float max = 0;
    for (float s : buffer.data()) max = std::max(max, std::fabs(s));
    if (max <= 0) return;
    const float scale = peak / max;
    for (float& s : buffer.data()) s = std::clamp(s * scale, -1.0f, 1.0f);
}

void FadeEdges(Buffer& buffer, float seconds) {
    const int64_t frames = buffer.frames();
    // Capped at half the length so that the two fades never overlap in a short buffer.
    const int64_t fade = std::min<int64_t>(
        frames / 2, static_cast<int64_t>(seconds * static_cast<float>(buffer.sampleRate())));
    if (fade <= 0) return;
    auto& data = buffer.data();
    const int32_t channels = buffer.channels();
    for (int64_t i = 0; i < fade; ++i) {
        // Starts at 0, so the first and last frames become silent. On a looping clip this would be
        // heard as a dip at the seam.
        const float gain = static_cast<float>(i) / static_cast<float>(fade);
        for (int32_t c = 0; c < channels; ++c) {
            data[static_cast<size_t>(i * channels + c)] *= gain;
            data[static_cast<size_t>((frames - 1 - i) * channels + c)] *= gain;
        }
    }
}

AudioClip ToClip(Buffer&& buffer, std::string name) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = buffer.sampleRate();
    clip.channels = buffer.channels();
    // The buffer has no samples after this, though frames() still reports the old length, so it
    // must not be mixed into again.
    clip.samples = std::move(buffer.data());
    return clip;
}

void AddTrack(Buffer& buffer, float bpm, const Instrument& instrument, const std::vector<NoteEvent>& notes) {
    const double secondsPerBeat = 60.0 / bpm;
    for (const auto& n : notes) {
        Tone tone;
        tone.start = n.beat * secondsPerBeat;
        // At 120 bpm a beat is 0.5 s, so 2 beats with a gateFraction of 0.9 hold for 0.9 s; the
        // release comes on top and may overlap the next note.
        tone.gate = static_cast<float>(n.beats * secondsPerBeat) * instrument.gateFraction;
        tone.frequency = MidiToHz(n.note);
        tone.timbre = instrument.timbre;
        tone.envelope = instrument.envelope;
        tone.gain = instrument.gain * n.velocity;
        tone.pan = instrument.pan;
        tone.detuneCents = instrument.detuneCents;
        tone.vibratoHz = instrument.vibratoHz;
        tone.vibratoDepth = instrument.vibratoDepth;
        AddTone(buffer, tone);
    }
}

std::vector<NoteEvent> PerBar(const std::vector<NoteEvent>& pattern, const std::vector<float>& roots,
                              double beatsPerBar) {
    std::vector<NoteEvent> out;
    out.reserve(pattern.size() * roots.size());
    // With 4 beats per bar, bar index 2 and root 57, a pattern note of 4 at beat 1 becomes note 61
    // at beat 9.
    for (size_t bar = 0; bar < roots.size(); ++bar)
        for (const auto& p : pattern)
            out.push_back(
                {static_cast<double>(bar) * beatsPerBar + p.beat, p.beats, roots[bar] + p.note, p.velocity});
    return out;
}

}  // namespace engine::synth
