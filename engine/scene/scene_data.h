// The parsed form of scene and template files: plain data, built off the main thread, read by builders.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// One parsed file; every pointer into `document` stays valid while the file is held.
struct SourceFile {
    std::string label;  // relative to the assets folder, e.g. "templates/DemoCrate.json"
    nlohmann::json document;
};

// Field values written for a component in one place: its declaration or an instance override.
struct FieldLayer {
    const nlohmann::json* fields = nullptr;  // a JSON object inside `file`
    const SourceFile* file = nullptr;
    std::string jsonPath;  // JSON pointer of `fields` within the file
    // Index of the template instance root the values were written for (the root of the file they
    // were written in); paths resolve below it first. -1: written in a scene, scene paths only.
    int anchor = -1;
};

struct ComponentDesc {
    std::string type;
    bool enabled = true;
    std::vector<FieldLayer> layers;  // applied in order, later ones win
    const SourceFile* file = nullptr;
    std::string jsonPath;
};

struct ObjectDesc {
    std::string name;
    int parent = -1;  // index in the same list, always before this one; -1: a root
    bool active = true;
    std::string tag = "Untagged";
    int layer = 0;
    bool persistent = false;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    std::vector<ComponentDesc> components;
    const SourceFile* file = nullptr;
    std::string jsonPath;
};

// Objects in creation order (parents before children) and the files they point into.
struct ObjectList {
    std::vector<ObjectDesc> objects;
    std::vector<std::shared_ptr<const SourceFile>> sources;
};

// A template expanded down to plain objects (nested templates and their overrides applied); object 0
// is the instance root.
struct TemplateData {
    std::string name;
    ObjectList list;
    // Field problems are only visible once components exist; the first instance reports them.
    mutable std::atomic<bool> fieldsReported{false};
};

struct PreparedScene {
    std::string name;
    ObjectList list;
};

}  // namespace engine
