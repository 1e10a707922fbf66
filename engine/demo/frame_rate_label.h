// Writes the frame rate, averaged over a short real-time window, into a label.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
namespace ui {
class Text;
}

class FrameRateLabel : public Component {
    ENGINE_COMPONENT(FrameRateLabel)
  public:
    Ref<ui::Text> label;          // empty: the Text on this object
    std::string prefix = "FPS ";  // written before the number
    float interval = 0.5f;        // seconds of real time between updates

    void VisitFields(FieldVisitor& v) override;

    // Awake: finds the label.
    void Awake() override;
    // Update: counts the frame and rewrites the label once the interval is over.
    void Update() override;

    // Frames per second of the last finished interval (0 before the first).
    float framesPerSecond() const { return fps_; }

  private:
    float elapsed_ = 0;
    int frames_ = 0;
    float fps_ = 0;
};

}  // namespace engine
