// The named clip, controller and mask tables.
#include "engine/anim/animation_library.h"

#include <algorithm>
#include <cctype>

namespace engine {

// Keeps clips, controllers and masks in three name-keyed tables and hands them out by name, with
// Global giving one shared instance created on first use. Adding under a taken name replaces the
// entry, and a failed lookup gives null. ResolveMask builds on the mask table: it trims scene
// text, tries it as a stored name, and only then reads it as a list of parts.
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

void AnimationLibrary::AddMask(std::string name, AnimationMask mask) {
    masks_[std::move(name)] = std::move(mask);
}

// The pointer leads into the table itself, so a later AddMask under the same name changes what it
// shows.
const AnimationMask* AnimationLibrary::FindMask(std::string_view name) const {
    auto it = masks_.find(name);
    return it == masks_.end() ? nullptr : &it->second;
}

std::vector<std::string> AnimationLibrary::MaskNames() const {
    std::vector<std::string> out;
    for (const auto& [name, mask] : masks_) out.push_back(name);
    return out;
}

namespace {

std::string_view Trimmed(std::string_view s) {
    // The cast matters: isspace is undefined for negative char values, which bytes outside ASCII
    // can be.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

bool AnimationLibrary::ResolveMask(std::string_view text, AnimationMask& out) const {
    text = Trimmed(text);
    if (text.empty()) {
        out = {};
        return true;
    }
    if (const AnimationMask* named = FindMask(text)) {
        out = *named;
        return true;
    }
    // Collected apart from `out`, so a failed parse leaves the caller's mask alone. "Body, ,
    // Head,Body" gives Body and Head: blank pieces and repeats are dropped.
    AnimationMask parts;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view part = Trimmed(text.substr(0, comma));
        if (!part.empty() && std::find(parts.parts.begin(), parts.parts.end(), part) == parts.parts.end())
            parts.parts.emplace_back(part);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (parts.empty()) return false;
    out = std::move(parts);
    return true;
}

}  // namespace engine
