// Text resources of the game (tables, texts) looked up by name under the assets folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::text {

class Resources {
  public:
    // The assets folder; set once at startup, before other threads read resources.
    static void SetRoot(std::filesystem::path assetsDir);
    // TAVRIN_ASSETS from the environment when set, else the repository's assets folder, until SetRoot.
    static const std::filesystem::path& Root();

    // A resource by relative name, with or without extension ("tables/LevelData"). Tried in order:
    // <root>/<name>, then with .csv, .json, .txt, then the same under <root>/tables and <root>/text.
    // A leading UTF-8 byte-order mark is dropped. Absolute names and names with ".." are refused.
    static std::optional<std::string> LoadText(std::string_view name);

    // The whole file, byte for byte; nullopt when it cannot be read.
    static std::optional<std::string> ReadFile(const std::filesystem::path& path);
};

}  // namespace engine::text
