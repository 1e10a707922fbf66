// Steps the test fixtures share: the store a launch opens in a temp folder, scenes read from JSON text
// and built in one batch, and asset files written to or read from disk.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/json_scene_loader.h"
#include "tests/support/test_support.h"

namespace tavrin::test {

// No current store any more, and `prefs` closed.
inline void CloseStore(std::unique_ptr<engine::Prefs>& prefs) {
    engine::Prefs::SetCurrent(nullptr);
    prefs.reset();
}

// (Re)opens the store in `folder` into `prefs` and makes it the current one, as a launch of the app does:
// a store open before is closed first.
inline void OpenStoreIn(std::unique_ptr<engine::Prefs>& prefs, const std::filesystem::path& folder) {
    CloseStore(prefs);
    std::string error;
    prefs = engine::Prefs::Open(folder, &error);
    ASSERT_TRUE(prefs) << error;
    engine::Prefs::SetCurrent(prefs.get());
}

// Reads `text` as the scene `label` and creates its objects in `scene` inside one build batch. Fails,
// with the loader's message, when the text does not read or the objects cannot be built.
inline ::testing::AssertionResult BuildSceneText(engine::Scene& scene, engine::JsonSceneLoader& loader,
                                                 const std::string& label, std::string_view text) {
    std::string error;
    auto prepared = loader.PrepareText(label, text, error);
    if (!prepared) return ::testing::AssertionFailure() << "scene " << label << " does not read: " << error;
    scene.BeginBuild();
    const bool built = loader.Build(scene, prepared, error);
    scene.EndBuild();
    if (!built) return ::testing::AssertionFailure() << "scene " << label << " does not build: " << error;
    return ::testing::AssertionSuccess();
}

// Writes `text` to `path`, creating the folders on the way.
inline void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The whole text of a file of the repository (`relative` to its root); empty when there is none.
inline std::string ReadSourceText(const std::string& relative) {
    std::ifstream in(SourceDir() / relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tavrin::test
