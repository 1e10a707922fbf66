// Clips and controllers by name, so scene data and game code can refer to them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {

class AnimationLibrary {
  public:
    static AnimationLibrary& Global();

    // Keyed by the clip's name; a later clip of the same name replaces the earlier one.
    void AddClip(ClipPtr clip);
    ClipPtr FindClip(std::string_view name) const;
    void AddController(std::string name, ControllerPtr controller);
    ControllerPtr FindController(std::string_view name) const;
    std::vector<std::string> ClipNames() const;
    std::vector<std::string> ControllerNames() const;

  private:
    std::map<std::string, ClipPtr, std::less<>> clips_;
    std::map<std::string, ControllerPtr, std::less<>> controllers_;
};

}  // namespace engine
