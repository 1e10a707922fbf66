// A sound held in memory: interleaved float samples in [-1, 1] at a sample rate, mono or stereo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int32_t sampleRate = 44100;
    int32_t channels = 1;
    std::vector<float> samples;  // interleaved: frame f, channel c at f * channels + c

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
    // Seconds.
    double length() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0.0; }
    float Sample(int64_t frame, int32_t channel) const {
        return samples[static_cast<size_t>(frame * channels + channel)];
    }
    // The samples as signed 16-bit, rounded and clamped (what a device or a WAV file takes).
    std::vector<int16_t> ToInt16() const;
    // Largest absolute sample value; 0 for an empty clip.
    float Peak() const;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Float sample to signed 16-bit, clamped to [-1, 1] first.
int16_t FloatToInt16(float sample);

}  // namespace engine
