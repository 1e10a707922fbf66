// The named clip and controller tables.
#include "engine/anim/animation_library.h"

namespace engine {

AnimationLibrary& AnimationLibrary::Global() {
    static AnimationLibrary library;
    return library;
}

void AnimationLibrary::AddClip(ClipPtr clip) {
    if (!clip) return;
    const std::string name = clip->name;
    clips_[name] = std::move(clip);
}

ClipPtr AnimationLibrary::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void AnimationLibrary::AddController(std::string name, ControllerPtr controller) {
    if (!controller) return;
    controllers_[std::move(name)] = std::move(controller);
}

ControllerPtr AnimationLibrary::FindController(std::string_view name) const {
    auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::ClipNames() const {
    std::vector<std::string> out;
    for (const auto& [name, clip] : clips_) out.push_back(name);
    return out;
}

std::vector<std::string> AnimationLibrary::ControllerNames() const {
    std::vector<std::string> out;
    for (const auto& [name, controller] : controllers_) out.push_back(name);
    return out;
}

}  // namespace engine
