// The data folder rule shared by the game and tavrin-prefs, so both find the same store.
#include "engine/prefs/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

std::filesystem::path EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path HomeDir() {
    if (auto home = EnvPath("HOME"); !home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path DefaultDataDir() {
    if (auto dir = EnvPath("TAVRIN_DATA_DIR"); !dir.empty()) return dir;
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (auto xdg = EnvPath("XDG_DATA_HOME"); xdg.is_absolute()) return xdg / "tavrin";
    return HomeDir() / ".local" / "share" / "tavrin";
}

}  // namespace engine
