// Helpers shared by the test executables: temporary folders and the paths of the build.
#pragma once

#include <filesystem>
#include <string>

namespace tavrin::test {

// A fresh folder under the system temp directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::filesystem::path SourceDir();  // the repository root
std::filesystem::path BinaryDir();  // the CMake build folder (holds app/tavrin, tools/tavrin-prefs)

}  // namespace tavrin::test
