// Readers for the JSON forms of vectors, rotations and colours, and the wording of file locations.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// "a number", "a string", "null" ... for messages.
const char* JsonKindName(const nlohmann::json& value);

// "scenes/Demo.json at /objects/2/name"; the root pointer reads "/".
std::string JsonLocation(std::string_view fileLabel, std::string_view jsonPath);

// JSON pointer steps: a member key (escaped) or an array index appended to `path`.
void AppendPointer(std::string& path, std::string_view key);
void AppendPointer(std::string& path, size_t index);
std::string PointerChild(const std::string& path, std::string_view key);
std::string PointerChild(const std::string& path, size_t index);

// Each reader leaves `out` unchanged and sets `error` when the value has the wrong form.
// [x, y] or {"x": .., "y": ..}; members left out of an object keep their current value.
bool ReadVector2(const nlohmann::json& value, Vector2& out, std::string& error);
// [x, y, z] or {"x": .., "y": .., "z": ..}; members left out of an object keep their current value.
bool ReadVector3(const nlohmann::json& value, Vector3& out, std::string& error);
// Euler degrees [x, y, z] or a quaternion {"x", "y", "z", "w"} with all four members.
bool ReadRotation(const nlohmann::json& value, Quaternion& out, std::string& error);
// "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)] with channels in 0..1.
bool ReadColor(const nlohmann::json& value, Color& out, std::string& error);

}  // namespace engine
