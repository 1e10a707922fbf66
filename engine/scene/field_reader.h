// Applies the JSON values of scene and template files to declared fields; references wait for the build to
// end.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/fields.h"
#include "engine/scene/scene_data.h"

namespace engine {

class Component;
class GameObject;

// An object or component reference read from a file, resolved once every object of the load exists.
struct PendingReference {
    FieldRef field;             // ObjectRef or ComponentRef
    std::string path;           // "Name", "Root/Child", or below `anchor`: "" / "." / "Child/Sub"
    std::string componentType;  // from "path:Type" or {"type"}; empty: the first component the field accepts
    GameObject* anchor = nullptr;  // the template instance root to look below first; null: scene paths only
    Component* component = nullptr;
    std::string fieldName;  // "targets[2].object", for messages
    const SourceFile* file = nullptr;
    std::string jsonPath;
};

class FieldReader {
  public:
    // Problems are logged when `report` is set, and the value skipped either way.
    FieldReader(std::vector<PendingReference>& pending, bool report) : pending_(pending), report_(report) {}

    // Applies one layer of values to the component's declared fields.
    void Apply(Component& component, const FieldLayer& layer, GameObject* anchor);

  private:
    template <class VisitAll>
    void ApplyObject(const nlohmann::json& object, VisitAll&& visitAll);
    void ApplyValue(FieldRef field, const nlohmann::json& value);
    void ApplyReference(FieldRef field, const nlohmann::json& value);
    void ApplyList(FieldRef field, const nlohmann::json& value);
    // Forgets earlier references of this component at `fieldName` or below `prefix`, whose storage a
    // later value replaced.
    void DropPending(const std::string& prefix);
    void Error(const std::string& message);

    std::vector<PendingReference>& pending_;
    const bool report_;
    std::unordered_set<std::string> reported_;
    size_t componentStart_ = 0;  // this component's first entry in pending_
    Component* component_ = nullptr;
    const FieldLayer* layer_ = nullptr;
    GameObject* anchor_ = nullptr;
    // Where the walk is, grown and shrunk as it descends.
    std::string jsonPath_;
    std::string fieldName_;
};

}  // namespace engine
