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
    // Body masks by name ("UpperBody" for the humanoid rigs), so scene data can pick one for a layer.
    void AddMask(std::string name, AnimationMask mask);
    const AnimationMask* FindMask(std::string_view name) const;
    std::vector<std::string> MaskNames() const;
    // The mask a scene text names: "" is the empty mask (every part), a mask of the library by its name,
    // else a comma-separated list of part names ("Body, Head"). False (and `out` untouched) for text that
    // names no part at all, such as ",".
    bool ResolveMask(std::string_view text, AnimationMask& out) const;

  private:
    std::map<std::string, ClipPtr, std::less<>> clips_;
    std::map<std::string, ControllerPtr, std::less<>> controllers_;
    std::map<std::string, AnimationMask, std::less<>> masks_;
};

}  // namespace engine
