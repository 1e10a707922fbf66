// Frame counting over real time.
#include "engine/demo/frame_rate_label.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"

namespace engine {

void FrameRateLabel::VisitFields(FieldVisitor& v) {
    v("label", label);
    v("prefix", prefix);
    v("interval", interval);
}

void FrameRateLabel::Awake() {
    if (!label) label = gameObject().GetComponent<ui::Text>();
}

void FrameRateLabel::Update() {
    elapsed_ += engine().time().unscaledDelta;
    ++frames_;
    // The second test matters when interval is 0 or less: a frame in which no time passed would
    // otherwise divide by zero below.
    if (elapsed_ < interval || elapsed_ <= 0) return;
    // 30 frames in 0.5 s give 60. The real elapsed time is the divisor, since the last frame
    // usually overshoots the interval.
    fps_ = static_cast<float>(frames_) / elapsed_;
    elapsed_ = 0;
    frames_ = 0;
    if (ui::Text* t = label.Get()) t->text = prefix + std::to_string(static_cast<int>(std::lround(fps_)));
}

}  // namespace engine
