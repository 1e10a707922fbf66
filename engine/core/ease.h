// Easing curves: map the linear progress of a tween, 0 to 1, to the progress of its value.
#pragma once

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Back curves overshoot by this much unless told otherwise.
inline constexpr float kDefaultBackOvershoot = 1.70158f;

// The eased progress for t in [0, 1]; every curve gives exactly 0 at 0 and 1 at 1 (t outside is clamped).
// `overshootOrAmplitude` is the overshoot of the Back curves or the amplitude of the Elastic ones, and
// `period` the period of the Elastic ones; a negative value picks the curve's default.
float EvaluateEase(Ease ease, float t, float overshootOrAmplitude = -1.0f, float period = -1.0f);

}  // namespace engine
