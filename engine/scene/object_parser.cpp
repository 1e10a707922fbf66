// Parsing of OBJECT trees and expansion of template instances into flat object lists.
#include "engine/scene/object_parser.h"

#include <algorithm>
#include <optional>

#include <spdlog/spdlog.h>

#include "engine/core/component_registry.h"
#include "engine/scene/json_values.h"

namespace engine {

namespace {

using nlohmann::json;

// A single number scales evenly: 2 gives (2, 2, 2). Other forms follow the vector rules, so an
// object may name just one axis.
bool ReadScale(const json& value, Vector3& out, std::string& error) {
    if (value.is_number()) {
        const float s = value.get<float>();
        out = {s, s, s};
        return true;
    }
    return ReadVector3(value, out, error);
}

bool ReadLayer(const json& value, int& out, std::string& error) {
    // The kind is tested first, so 3.0 is refused as a non-integer. The range is tested in 64 bits
    // before narrowing; otherwise 4294967297 would turn into layer 1.
    if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 31) {
        error = "expected a layer number 0..31";
        return false;
    }
    out = value.get<int>();
    return true;
}

}  // namespace

ObjectParser::ObjectParser(const SourceFile& file, ObjectList& out, TemplateLookup lookup)
    : file_(file), out_(out), lookup_(std::move(lookup)) {}

void ObjectParser::Error(const std::string& jsonPath, const std::string& message) const {
    spdlog::error("{}: {}", JsonLocation(file_.label, jsonPath), message);
}

// Appends the object and everything below it to the output list and returns the object's index, or
// -1 when it was skipped. `parent` and `anchor` are indices into that same list; -1 stands for no
// parent, and for reference paths that start at the scene.
int ObjectParser::Parse(const json& object, const std::string& jsonPath, int parent, int anchor) {
    // Once a template has failed fatally, the remaining calls do nothing, so the recursion unwinds
    // without further messages.
    if (!fatal_.empty()) return -1;
    if (!object.is_object()) {
        Error(jsonPath,
              fmt::format("an object entry must be a JSON object, got {}; skipped", JsonKindName(object)));
        return -1;
    }
    // The mere presence of "template" decides, even if its value has the wrong kind; ParseInstance
    // reports that case.
    return object.contains("template") ? ParseInstance(object, jsonPath, parent, anchor)
                                       : ParsePlain(object, jsonPath, parent, anchor);
}

// Returns true for every key it knows, even when the value was bad and has been reported, so that
// the caller does not report it again as unknown. Plain objects and instances share it: for an
// instance it writes over what was copied from the template.
bool ObjectParser::ParseCommonMember(const std::string& key, const json& value, const std::string& jsonPath,
                                     int index) {
    ObjectDesc& o = out_.objects[static_cast<size_t>(index)];
    const std::string path = PointerChild(jsonPath, key);
    std::string error;
    if (key == "name") {
        if (value.is_string()) {
            o.name = value.get<std::string>();
            // The name is kept all the same; the message only tells that paths cannot reach the
            // object.
            if (o.name.find('/') != std::string::npos)
                error = "an object name with '/' cannot be reached by a path (it separates path steps)";
        } else {
            error = fmt::format("expected a string, got {}", JsonKindName(value));
        }
    } else if (key == "active") {
        if (value.is_boolean()) {
            o.active = value.get<bool>();
        } else {
            error = fmt::format("expected true or false, got {}", JsonKindName(value));
        }
    } else if (key == "tag") {
        if (value.is_string()) {
            o.tag = value.get<std::string>();
        } else {
            error = fmt::format("expected a string, got {}", JsonKindName(value));
        }
    } else if (key == "layer") {
        ReadLayer(value, o.layer, error);
    } else if (key == "persistent") {
        if (!value.is_boolean()) {
            // Relies on the entry's parent being set before its members are read. An explicit
            // false is accepted on any object.
            error = fmt::format("expected true or false, got {}", JsonKindName(value));
        } else if (value.get<bool>() && o.parent >= 0) {
            error = "only a root object can be persistent; ignored";
        } else {
            o.persistent = value.get<bool>();
        }
    } else if (key == "position") {
        // Reads over the current value. An instance with {"y": 2} on a template position of (1, 0,
        // 3) ends at (1, 2, 3).
        ReadVector3(value, o.position, error);
    } else if (key == "rotation") {
        ReadRotation(value, o.rotation, error);
    } else if (key == "scale") {
        ReadScale(value, o.scale, error);
    } else {
        return false;
    }
    if (!error.empty()) Error(path, error);
    return true;
}

int ObjectParser::ParsePlain(const json& object, const std::string& jsonPath, int parent, int anchor) {
    const int index = static_cast<int>(out_.objects.size());
    // This reference holds only until another object is appended, which can move the vector's
    // storage. The calls below therefore pass the index, and `o` is not used after the children
    // are parsed.
    ObjectDesc& o = out_.objects.emplace_back();
    o.name = "GameObject";
    o.parent = parent;
    o.file = &file_;
    o.jsonPath = jsonPath;
    // Children go after the object's own members, so that the list stays in creation order.
    const json* children = nullptr;
    // This JSON type iterates its keys in sorted order and not in file order, so "children" turns
    // up before "components" and "name".
    for (const auto& [key, value] : object.items()) {
        if (ParseCommonMember(key, value, jsonPath, index)) continue;
        if (key == "components") {
            ParseComponents(value, PointerChild(jsonPath, key), index, anchor);
        } else if (key == "children") {
            children = &value;
        } else {
            Error(PointerChild(jsonPath, key), fmt::format("unknown object member \"{}\"; ignored", key));
        }
    }
    // Each object is followed by its whole subtree. ObjectBuilder::Build needs parents to come
    // first, and ParseOverrides searches for children only behind their parent.
    if (children) ParseChildren(*children, PointerChild(jsonPath, "children"), index, anchor);
    return index;
}

// Each bad entry is reported and skipped alone, so the object still gets its other components.
// Descriptions are added in the order of the array.
void ObjectParser::ParseComponents(const json& list, const std::string& jsonPath, int index, int anchor) {
    if (!list.is_array()) {
        Error(jsonPath, fmt::format("expected an array of components, got {}", JsonKindName(list)));
        return;
    }
    const ComponentRegistry& registry = ComponentRegistry::Global();
    for (size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        const std::string path = PointerChild(jsonPath, i);
        if (!entry.is_object()) {
            Error(path,
                  fmt::format("a component must be a JSON object, got {}; skipped", JsonKindName(entry)));
            continue;
        }
        ComponentDesc c;
        c.file = &file_;
        c.jsonPath = path;
        // Cleared only for a "type" of the wrong kind. That has been reported by then, and without
        // the flag the empty type would be reported a second time.
        bool valid = true;
        for (const auto& [key, value] : entry.items()) {
            if (key == "type") {
                if (value.is_string()) {
                    c.type = value.get<std::string>();
                } else {
                    Error(PointerChild(path, key),
                          fmt::format("expected a string, got {}", JsonKindName(value)));
                    valid = false;
                }
            } else if (key == "enabled") {
                if (value.is_boolean()) {
                    // With a value of the wrong kind the description keeps its default, and the
                    // component is not dropped.
                    c.enabled = value.get<bool>();
                } else {
                    Error(PointerChild(path, key),
                          fmt::format("expected true or false, got {}", JsonKindName(value)));
                }
            } else if (key == "fields") {
                if (value.is_object()) {
                    // Stores the address of the JSON value and copies nothing; the builder reads
                    // it later. The document must therefore outlive the list, which is what the
                    // list's sources are for. A null value counts as no fields.
                    c.layers.push_back({&value, &file_, PointerChild(path, key), anchor});
                } else if (!value.is_null()) {
                    Error(PointerChild(path, key),
                          fmt::format("expected an object, got {}", JsonKindName(value)));
                }
            } else {
                Error(PointerChild(path, key), fmt::format("unknown component member \"{}\"; ignored", key));
            }
        }
        if (!valid) continue;
        if (c.type.empty()) {
            Error(path, "a component needs a \"type\"; skipped");
            continue;
        }
        // Checking here reports a misspelt type while the file is being read, before any object
        // exists.
        if (!registry.Has(c.type)) {
            Error(path, fmt::format("unknown component type \"{}\"; skipped", c.type));
            continue;
        }
        out_.objects[static_cast<size_t>(index)].components.push_back(std::move(c));
    }
}

// The index returned by Parse is not needed: a child that was skipped simply has no entry, and its
// siblings go on.
void ObjectParser::ParseChildren(const json& list, const std::string& jsonPath, int parent, int anchor) {
    if (!list.is_array()) {
        Error(jsonPath, fmt::format("expected an array of objects, got {}", JsonKindName(list)));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) Parse(list[i], PointerChild(jsonPath, i), parent, anchor);
}

// Layers copied from a template point into the template's documents, so this list has to share
// ownership of them. Pointers are compared, so ten instances of one template add its file once.
void ObjectParser::AddSources(const ObjectList& from) {
    for (const auto& source : from.sources)
        if (std::find(out_.sources.begin(), out_.sources.end(), source) == out_.sources.end())
            out_.sources.push_back(source);
}

// Copies the template's objects first, then applies what the instance says, so that the instance
// always has the last word.
int ObjectParser::ParseInstance(const json& object, const std::string& jsonPath, int parent, int anchor) {
    const json& nameValue = object["template"];
    if (!nameValue.is_string()) {
        Error(PointerChild(jsonPath, "template"),
              fmt::format("expected a template name, got {}; skipped", JsonKindName(nameValue)));
        return -1;
    }
    // `fatal_` is handed over directly, so a malformed template stops this parser as well. The
    // location passed is that of the instance, since that is where a wrong name has to be
    // corrected.
    const auto templateData =
        lookup_(nameValue.get<std::string>(), JsonLocation(file_.label, jsonPath), fatal_);
    // Silent because the lookup has already logged the reason or set the fatal error.
    if (!templateData || templateData->list.objects.empty()) return -1;

    // Copy the expanded template; its anchors and parents move by the place it lands at.
    const int root = static_cast<int>(out_.objects.size());
    for (const ObjectDesc& source : templateData->list.objects) {
        ObjectDesc& o = out_.objects.emplace_back(source);
        // Parents -1, 0, 1 copied to index 5 under object 2 become 2, 5, 6: only the template's
        // root has no parent of its own and takes the instance's.
        o.parent = o.parent < 0 ? parent : o.parent + root;
        // Anchors in a template are never -1, because its file is parsed with anchor 0, so all of
        // them can be shifted. Anchor 0 copied to index 5 becomes 5, the root of this copy.
        for (ComponentDesc& c : o.components)
            for (FieldLayer& layer : c.layers) layer.anchor += root;
    }
    AddSources(templateData->list);
    // Marks where the template's objects stop. It is taken before the instance's own children are
    // appended, so overrides cannot match those by name.
    const size_t end = out_.objects.size();
    // The flag was copied along with the root and so did not pass through the check in
    // ParseCommonMember.
    if (parent >= 0 && out_.objects[static_cast<size_t>(root)].persistent) {
        Error(jsonPath, "only a root object can be persistent; the template's flag is ignored here");
        out_.objects[static_cast<size_t>(root)].persistent = false;
    }

    // Collected first and applied after the loop in a fixed order. Sorted keys would otherwise
    // bring children and components ahead of the overrides, and an override could then hit a
    // component that the instance itself adds.
    const json* overrides = nullptr;
    const json* children = nullptr;
    const json* components = nullptr;
    for (const auto& [key, value] : object.items()) {
        if (key == "template" || ParseCommonMember(key, value, jsonPath, root)) continue;
        if (key == "overrides") {
            overrides = &value;
        } else if (key == "components") {
            components = &value;
        } else if (key == "children") {
            children = &value;
        } else {
            Error(PointerChild(jsonPath, key),
                  fmt::format("unknown template instance member \"{}\"; ignored", key));
        }
    }
    // Passes the anchor of the surrounding file and not the instance's root: reference paths in an
    // override are written from the point of view of the file that holds it.
    if (overrides) ParseOverrides(*overrides, PointerChild(jsonPath, "overrides"), root, end, anchor);
    // Extra components join the instance root after the template's own.
    if (components) ParseComponents(*components, PointerChild(jsonPath, "components"), root, anchor);
    if (children) ParseChildren(*children, PointerChild(jsonPath, "children"), root, anchor);
    return root;
}

// Changes only the descriptions copied into this list, so the cached template stays as it is for
// other instances. An override that cannot be applied is reported and skipped, and the next ones
// still run.
void ObjectParser::ParseOverrides(const json& list, const std::string& jsonPath, int root, size_t end,
                                  int anchor) {
    if (!list.is_array()) {
        Error(jsonPath, fmt::format("expected an array of overrides, got {}", JsonKindName(list)));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        const std::string path = PointerChild(jsonPath, i);
        if (!entry.is_object()) {
            Error(path,
                  fmt::format("an override must be a JSON object, got {}; skipped", JsonKindName(entry)));
            continue;
        }
        std::string targetPath;
        std::string type;
        std::string replacement;  // "as": the component is built as this (derived) type instead
        // Empty means the override does not mention it, and the template's own setting stays.
        std::optional<bool> enabled;
        const json* fields = nullptr;
        bool valid = true;
        for (const auto& [key, value] : entry.items()) {
            const std::string memberPath = PointerChild(path, key);
            // Tested ahead of the branches below, so each of them can read its string without
            // checking again.
            if ((key == "path" || key == "type" || key == "as") && !value.is_string()) {
                Error(memberPath, fmt::format("expected a string, got {}", JsonKindName(value)));
                valid = false;
            } else if (key == "path") {
                targetPath = value.get<std::string>();
            } else if (key == "type") {
                type = value.get<std::string>();
            } else if (key == "as") {
                replacement = value.get<std::string>();
            } else if (key == "enabled") {
                if (value.is_boolean()) {
                    enabled = value.get<bool>();
                } else {
                    Error(memberPath, fmt::format("expected true or false, got {}", JsonKindName(value)));
                }
            } else if (key == "fields") {
                if (value.is_object()) {
                    fields = &value;
                } else {
                    Error(memberPath, fmt::format("expected an object, got {}", JsonKindName(value)));
                }
            } else {
                Error(memberPath, fmt::format("unknown override member \"{}\"; ignored", key));
            }
        }
        if (!valid) continue;
        if (type.empty()) {
            Error(path, "an override needs the \"type\" of the component it changes; skipped");
            continue;
        }

        // Walk the instance's own objects by child names; "" and "." are the instance root.
        int target = root;
        std::string_view rest = targetPath;
        if (rest == ".") rest = {};
        // For "Body/Arm", the first round finds "Body" under the root and the second finds "Arm"
        // under that. A step without a match sets the target to -1 and ends the walk.
        while (target >= 0 && !rest.empty()) {
            const size_t slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            int next = -1;
            // Starting just behind the target is enough because children follow their parent in
            // the list. Among siblings with the same name, the first one is taken.
            for (size_t j = static_cast<size_t>(target) + 1; j < end; ++j)
                if (out_.objects[j].parent == target && out_.objects[j].name == part) {
                    next = static_cast<int>(j);
                    break;
                }
            target = next;
            // After a trailing slash the rest is empty, so "Body/" means the same as "Body".
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        if (target < 0) {
            Error(path,
                  fmt::format("the template has no object at path \"{}\"; override skipped", targetPath));
            continue;
        }
        auto& components = out_.objects[static_cast<size_t>(target)].components;
        // Takes the first component of exactly this type name; a base type does not match. If a
        // nested template has already replaced the type through "as", an outer override must use
        // the new name.
        const auto it = std::find_if(components.begin(), components.end(),
                                     [&](const ComponentDesc& c) { return c.type == type; });
        if (it == components.end()) {
            Error(path, fmt::format("the object at path \"{}\" has no {} component; override skipped",
                                    targetPath, type));
            continue;
        }
        // The existing layers stay, so the template's field values are applied to the replacement
        // type as well. The new name is not looked up here; ObjectBuilder::Build reports one it
        // cannot create.
        if (!replacement.empty()) it->type = replacement;
        if (enabled) it->enabled = *enabled;
        // Added as the last layer, so it is applied over the earlier ones. With {"speed": 1,
        // "size": 2} in the template and {"speed": 5} here, the component ends with speed 5 and
        // size 2.
        if (fields) it->layers.push_back({fields, &file_, PointerChild(path, "fields"), anchor});
    }
}

}  // namespace engine
