// What scenario paths name: declared component fields, transform and object properties, and stored JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/script/scenario_value.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::script {

// Reads a value path:
//   "Object/Path/Type.field"  a declared field of the object's first Type component (dotted names,
//                              list[i] and list.count as engine::FindField reads them);
//   "Type.field"              the same on the first live Type component of either scene (singletons);
//   "Object/Transform.position" (also localPosition, eulerAngles, localEulerAngles, localScale) and
//   "Object/GameObject.active" (also activeSelf, name, tag, childCount): the object itself.
// Component and object references on the way are followed: "Area/NpcArea.activeNpcs[0].health" reads a
// field of the component the list item refers to, "...activeNpcs[0].Transform.position" (or
// ".GameObject.name") its object, and an object reference continues with "ref.Type.field".
// Objects are found by name or by "Root/Child" path, in the active scene, then the persistent one.
// Nullopt with `error` when the path names nothing or the field is not declared.
std::optional<ScenarioValue> ReadPath(Engine& engine, std::string_view path, std::string* error = nullptr);

// Sets what ReadPath reads from the value as the script wrote it. Lists, records and counts are refused;
// references take an object path (components: "Path" or "Path:Type") or null. False with `error`.
bool WritePath(Engine& engine, std::string_view path, const ScenarioLiteral& value,
               std::string* error = nullptr);

// A value in JSON text by "a.b[0].c" or "$.a.b[0].c": numbers, booleans and strings as themselves,
// null as the text "null", objects and arrays as their compact JSON text. Nullopt with `error` when the
// text is not JSON, the path is malformed or names nothing there.
std::optional<ScenarioValue> ReadJsonPath(std::string_view json, std::string_view path,
                                          std::string* error = nullptr);

}  // namespace engine::script
