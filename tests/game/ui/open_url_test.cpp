// The link button: only http and https addresses with a host reach the browser, a tap on the button
// hands the scene's address on, and a headless run only logs it (no process is started).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/text/log.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/open_url_btn.h"
#include "tests/game/support/all_components.h"

namespace tavrin::test {
namespace {

// The address check is static, so the table needs no engine and no fixture.
TEST(OpenUrlAddress, OnlyWebAddressesWithAHostAreOpened) {
    struct Case {
        std::string address;
        bool opened;
    };
    // The refused rows cover a missing or foreign scheme, no host before a path or query, a space
    // or control character, and text ahead of the scheme. The last row puts 8 characters of scheme
    // before kMaxLength letters, so it is 8 over the limit and fails on length alone.
    const std::vector<Case> cases = {
        {"https://example.com/tavrin/privacy", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/Path?q=1#top", true},
        {"https://127.0.0.1:8080/x", true},
        {"", false},
        {"example.com", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://?q", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"https://example.com/\x7f", false},
        {"-https://example.com", false},
        {"https://" + std::string(OpenUrlBtn::kMaxLength, 'a'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenUrlBtn::IsWebAddress(c.address), c.opened) << c.address;
}

// Puts the link beside a Button on one object and keeps the static opener hook empty between
// tests; a test that wants to see the address installs its own hook.
class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterEveryComponent();
        OpenUrlBtn::OpenerHook() = {};
        engine_ = std::make_unique<engine::Engine>();
        engine::Scene& scene = engine_->activeScene();
        scene.BeginBuild();
        engine::GameObject* object = scene.CreateObject("Privacy");
        object->AddComponent<engine::ui::RectTransform>();
        button_ = object->AddComponent<engine::ui::Button>();
        link_ = object->AddComponent<OpenUrlBtn>();
        scene.EndBuild();
        engine_->RunFrames(1);
    }
    void TearDown() override {
        // The tap test's hook refers to a vector local to that test, which is gone by now, so the
        // hook is emptied before anything can call it again.
        OpenUrlBtn::OpenerHook() = {};
        engine_.reset();
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::ui::Button* button_ = nullptr;
    OpenUrlBtn* link_ = nullptr;
};

TEST_F(OpenUrlTest, ATapHandsTheAddressOnAndRefusesAnythingElse) {
    std::vector<std::string> opened;
    OpenUrlBtn::OpenerHook() = [&opened](const std::string& address) {
        opened.push_back(address);
        return true;
    };
    ASSERT_EQ(link_->button.Get(), button_) << "the button of its own object";

    link_->uri = "https://example.com/tavrin/privacy";
    button_->Press();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.com/tavrin/privacy");

    engine::text::LogCapture log;
    link_->uri = "file:///home/player/.ssh/id_rsa";
    button_->Press();
    // The direct call shows the false result of a refusal; together with the tap before it, two
    // attempts leave the list at one entry.
    EXPECT_FALSE(link_->OpenUri());
    EXPECT_EQ(opened.size(), 1u) << "nothing else reaches the browser";
    EXPECT_TRUE(log.Contains("is no http or https address; not opened"));

    // A second wiring (a scene that rebuilds the button) leaves a single listener.
    link_->Awake();
    link_->uri = "http://example.com";
    button_->Press();
    // One entry from the first tap and one from this one; a listener doubled by the second Awake
    // would have made it three.
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(OpenUrlTest, AHeadlessRunOnlyLogsTheAddress) {
    // No hook is set here, so the link's own opening path runs; the test stops at once if the
    // engine is not headless.
    ASSERT_TRUE(engine_->config().headless);
    engine::text::LogCapture log;
    link_->uri = "https://example.com/tavrin/privacy";
    // A logged address counts as success, so the result is true although nothing was opened.
    EXPECT_TRUE(link_->OpenUri());
    EXPECT_TRUE(log.Contains("https://example.com/tavrin/privacy (headless run: no browser is started)"));
}

}  // namespace
}  // namespace tavrin::test
