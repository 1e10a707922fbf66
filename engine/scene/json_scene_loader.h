// Scenes and templates read from JSON files under the assets folder (scenes/NAME.json, templates/NAME.json).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/scene/scene_data.h"

namespace engine {

class JsonSceneLoader final : public SceneLoader {
  public:
    // Scene, template and build-list texts whose arrays and objects nest deeper are refused as
    // malformed (real files nest a few dozen levels at most).
    static constexpr size_t kMaxDepth = 256;

    // Rooted at engine::text::Resources::Root().
    JsonSceneLoader();
    explicit JsonSceneLoader(std::filesystem::path assetsDir);

    const std::filesystem::path& assetsDir() const { return assetsDir_; }

    // Whether the scene is listed in scenes/build.json.
    bool Exists(const std::string& name) const override;
    // Reads the scene and every template it uses; safe on any thread (touches no engine state).
    // Null with `error` set when the scene is not in the build list, cannot be read or is not valid JSON.
    std::shared_ptr<const void> Prepare(const std::string& name, std::string& error) override;
    // Creates the prepared objects in `scene`, main thread only.
    bool Build(Scene& scene, const std::shared_ptr<const void>& prepared, std::string& error) override;

    // A scene from text, outside the build list (tools, tests); `label` names it in messages.
    std::shared_ptr<const PreparedScene> PrepareText(const std::string& label, std::string_view text,
                                                     std::string& error);

    // The expanded template, read on first use and cached; safe on any thread. Null (logged) when it is
    // missing, is not valid JSON or takes part in a cycle.
    std::shared_ptr<const TemplateData> FindTemplate(std::string_view name);

    // The scene names of scenes/build.json, in their order.
    std::vector<std::string> BuildList() const;
    // Forgets the cached templates and build list, so that edited files are read again.
    void ClearCache();

  private:
    std::shared_ptr<const TemplateData> LoadTemplate(const std::string& name, std::vector<std::string>& chain,
                                                     const std::string& where, std::string& fatal);
    std::shared_ptr<const PreparedScene> ParseScene(const std::string& name,
                                                    std::shared_ptr<const SourceFile> file,
                                                    std::string& error);

    const std::filesystem::path assetsDir_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<std::string>> buildList_;
    std::map<std::string, std::shared_ptr<const TemplateData>, std::less<>> templates_;
};

}  // namespace engine
