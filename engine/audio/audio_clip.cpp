// Sample conversions of audio clips.
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Converts float samples to signed 16-bit and finds a clip's largest absolute sample, treating
// interleaved channels as one run of values.
int16_t FloatToInt16(float sample) {
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    // Scaling by 32767 keeps the range symmetric: 1.0 gives 32767 and -1.0 gives -32767.
    return static_cast<int16_t>(std::lround(clamped * 32767.0f));
}

std::vector<int16_t> AudioClip::ToInt16() const {
    std::vector<int16_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), FloatToInt16);
    return out;
}

float AudioClip::Peak() const {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

}  // namespace engine
