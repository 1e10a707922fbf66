// The data folder rule: the game's variable first, then the XDG data home, then the home folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/prefs/data_dir.h"

namespace {

// Sets (or unsets, with nullopt) an environment variable for one scope and restores it afterwards.
class ScopedEnv {
public:
    // Stores the name pointer itself, so the name must outlive this object; the test passes string
    // literals.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The text is copied before the variable changes, because setenv or unsetenv may
        // invalidate what getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // An empty old_ means the variable did not exist, so it is removed again rather than set to an
    // empty string.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the same variable a second time from its own destructor.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct DataDirCase {
    const char* name;
    // nullopt removes the variable, while "" sets it to empty text; the rule must treat both as
    // unset.
    std::optional<std::string> tavrinDataDir;
    std::optional<std::string> xdgDataHome;
    std::string expected;
};

const DataDirCase kCases[] = {
    {"game_variable_wins", "/srv/tavrin", "/xdg", "/srv/tavrin"},
    {"xdg_data_home", std::nullopt, "/xdg", "/xdg/tavrin"},
    {"empty_game_variable_is_unset", "", "/xdg", "/xdg/tavrin"},
    {"home_fallback", std::nullopt, std::nullopt, "/home/ava/.local/share/tavrin"},
    {"empty_xdg_is_unset", std::nullopt, "", "/home/ava/.local/share/tavrin"},
    {"relative_xdg_is_ignored", std::nullopt, "rel/data", "/home/ava/.local/share/tavrin"},
};

class DefaultDataDirRule : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DefaultDataDirRule, PicksTheFolder) {
    const DataDirCase& c = GetParam();
    // HOME is pinned so the fallback rows expect the same path on every machine.
    const ScopedEnv home("HOME", "/home/ava");
    const ScopedEnv game("TAVRIN_DATA_DIR", c.tavrinDataDir);
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    EXPECT_EQ(engine::DefaultDataDir(), std::filesystem::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, DefaultDataDirRule, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
