// Turns the OBJECT trees of scene and template files into flat object lists, expanding template instances.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/scene_data.h"

namespace engine {

class ObjectParser {
  public:
    // The expanded template called `name`, or null after logging why it cannot be used (`where`
    // locates the instance for the message). Setting `fatal` fails the whole load.
    using TemplateLookup = std::function<std::shared_ptr<const TemplateData>(
        const std::string& name, const std::string& where, std::string& fatal)>;

    // Appends to `out`, which must hold `file` among its sources.
    ObjectParser(const SourceFile& file, ObjectList& out, TemplateLookup lookup);

    // Parses one OBJECT and its children under `parent` (-1: a root). `anchor` is the index of the
    // root of the template being parsed (-1 in a scene). Problems are logged and the part skipped;
    // returns the index of the object made, or -1 when the object was skipped.
    int Parse(const nlohmann::json& object, const std::string& jsonPath, int parent, int anchor);

    // Set once a problem fails the whole load.
    const std::string& fatalError() const { return fatal_; }

  private:
    int ParsePlain(const nlohmann::json& object, const std::string& jsonPath, int parent, int anchor);
    int ParseInstance(const nlohmann::json& object, const std::string& jsonPath, int parent, int anchor);
    void ParseComponents(const nlohmann::json& list, const std::string& jsonPath, int index, int anchor);
    void ParseChildren(const nlohmann::json& list, const std::string& jsonPath, int parent, int anchor);
    void ParseOverrides(const nlohmann::json& list, const std::string& jsonPath, int root, size_t end,
                        int anchor);
    // Members shared by plain objects and instances; false when `key` is none of them.
    bool ParseCommonMember(const std::string& key, const nlohmann::json& value, const std::string& jsonPath,
                           int index);
    void AddSources(const ObjectList& from);
    void Error(const std::string& jsonPath, const std::string& message) const;

    const SourceFile& file_;
    ObjectList& out_;
    TemplateLookup lookup_;
    std::string fatal_;
};

}  // namespace engine
