// Resource lookup confined to the assets folder.
#include "engine/text/resources.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>

#include <spdlog/spdlog.h>

namespace engine::text {
namespace {

// Finds text files by name under one process-wide root folder and returns their contents. The root
// is worked out on first use from the environment or the source tree, and SetRoot replaces it.
// LoadText checks the name, walks the candidate paths and hands the first regular file to
// ReadFile. Failures are logged there and come back as nullopt, while ReadFile itself logs
// nothing.
std::filesystem::path DefaultRoot() {
    const char* fromEnvironment = std::getenv("TAVRIN_ASSETS");
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return std::filesystem::path(TAVRIN_SOURCE_DIR) / "assets";
}

std::filesystem::path& RootStorage() {
    static std::filesystem::path root = DefaultRoot();
    return root;
}

// Names stay inside the root: no absolute paths, drive names or parent steps, whichever slash is used.
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        // Whole parts are compared, so "a..b" passes while "a/../b" is refused. A trailing slash
        // just gives an empty last part.
        const std::string_view part =
            name.substr(start, end == std::string_view::npos ? name.size() - start : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// The error_code overload makes a missing or inaccessible path count as false instead of throwing.
bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void Resources::SetRoot(std::filesystem::path assetsDir) {
    RootStorage() = std::move(assetsDir);
}

const std::filesystem::path& Resources::Root() {
    return RootStorage();
}

std::optional<std::string> Resources::LoadText(std::string_view name) {
    if (!IsSafeName(name)) {
        spdlog::error("Refusing resource name \"{}\": it must be relative to the assets folder", name);
        return std::nullopt;
    }
    const std::filesystem::path& root = Root();
    const std::filesystem::path relative{std::string(name)};
    // Folders form the outer loop, so <root>/LevelData.txt wins over <root>/tables/LevelData.csv.
    for (const auto& base : {root, root / "tables", root / "text"}) {
        for (const char* extension : {"", ".csv", ".json", ".txt"}) {
            std::filesystem::path candidate = base / relative;
            // Appends to the file name rather than replacing an extension: "a.b" becomes
            // "a.b.csv".
            candidate += extension;
            if (!IsRegularFile(candidate)) continue;
            auto text = ReadFile(candidate);
            // An existing file that can't be read ends the search, so a later candidate doesn't
            // silently take its place.
            if (!text) {
                spdlog::error("Cannot read resource file {}", candidate.string());
                return std::nullopt;
            }
            if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
            return text;
        }
    }
    spdlog::warn("Resource \"{}\" not found under {}", name, root.string());
    return std::nullopt;
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored; an empty file gives an empty string, not nullopt.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return content;
}

}  // namespace engine::text
