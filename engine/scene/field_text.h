// Declared fields by name and as text, for scripts and the debug inspector.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/fields.h"

namespace engine {

class Component;
class Engine;
class GameObject;

// A field of the component by dotted name: "field", "record.sub", "list[3]", "list[3].sub", and
// "list.count", the size of a list (read only). Empty optional records, indices past the end and
// unknown names give nullopt.
std::optional<FieldRef> FindField(Component& component, std::string_view dottedName);

// Whether the field is the read-only size of a list ("list.count"), and that size.
bool IsListCount(FieldRef field);
size_t ListCount(FieldRef field);

// Inspector text: true/false, numbers in shortest locale-free form, strings as they are (a null optional
// string reads "null"), vectors "(x, y, z)", quaternions "(x, y, z, w)", colours "#RRGGBBAA", object
// references the object's path, component references "Path:Type" (empty ones "null"), records "{...}",
// lists "[n items]" and list counts the number.
std::string FieldToText(FieldRef field);

// Sets a bool, number, enumeration (its integer), string ("null" clears an optional string), vector
// ("x,y,z" or "(x, y, z)"), quaternion (3 numbers: Euler degrees, 4: x,y,z,w) or colour ("#RRGGBB",
// "#RRGGBBAA" or "r,g,b[,a]") from text. References, records, lists and counts are refused. On failure
// the field is unchanged and `error` (when given) says why.
bool FieldFromText(FieldRef field, std::string_view text, std::string* error = nullptr);

// Every declared field of the component, in declaration order.
void VisitComponentFields(Component& component,
                          const std::function<void(std::string_view name, FieldRef)>& fn);

// An object by name or "Root/Child" path in the active scene, then in the persistent one; null when none.
GameObject* FindObjectByPath(Engine& engine, std::string_view path);

// A field addressed from the engine as "Object/Path/Type.field" ("Hero/Health.currentHealth",
// "World/Crates/TemplateSpawner.interval", "Hero/Loot.items[2].amount"): the text after the last '/' is
// the component type (the object's first component of it) and the field's dotted name (FindField); the
// text before it is the object (FindObjectByPath). The result is good until the component is destroyed
// or a list on the way changes size.
struct FieldAddress {
    GameObject* object = nullptr;
    Component* component = nullptr;
    FieldRef field;
};
std::optional<FieldAddress> ResolveField(Engine& engine, std::string_view address,
                                         std::string* error = nullptr);

// The field's text (FieldToText); nullopt with `error` when the address names nothing.
std::optional<std::string> GetFieldText(Engine& engine, std::string_view address,
                                        std::string* error = nullptr);

// Sets the field from text as FieldFromText does; references are accepted too: an object path, for
// components "Path" (the first component that fits) or "Path:Type", or "null" to clear. On failure
// nothing changes and `error` says why.
bool SetFieldText(Engine& engine, std::string_view address, std::string_view text,
                  std::string* error = nullptr);

}  // namespace engine
