// OpenUrlBtn: a button that opens a web address in the system's browser (the settings panel's privacy
// policy link). Only http and https addresses are opened, and never through a shell.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace tavrin {

class OpenUrlBtn : public engine::Component {
    ENGINE_COMPONENT(OpenUrlBtn)

  public:
    static constexpr std::string_view kOpenLog = "Open link: {}";
    static constexpr std::string_view kHeadlessLog = "Open link: {} (headless run: no browser is started)";
    static constexpr std::string_view kRefusedLog =
        "Open link: \"{}\" is no http or https address; not opened";
    static constexpr size_t kMaxLength = 2048;

    // ---- Fields, in declaration order ----
    // The address to open (a scene setting).
    std::string uri;
    // The button that opens it; empty: the button of this object.
    engine::Ref<engine::ui::Button> button;

    void VisitFields(engine::FieldVisitor& v) override;

    // Awake: the button's listeners are replaced by OpenUri.
    void Awake() override;

    // Hands uri to the system's browser when it is a web address; a headless run only logs it. Returns
    // whether the address was handed on.
    bool OpenUri();

    // Whether `address` is an http or https address with a host and no spaces or control characters.
    static bool IsWebAddress(std::string_view address);

    // What opens an accepted address; empty: the system's browser (xdg-open on Linux, started without a
    // shell), or only the log line in a headless run. Tests and platforms put their own here.
    using Opener = std::function<bool(const std::string& address)>;
    static Opener& OpenerHook();
    // Starts the system's browser on `address`: xdg-open in a detached process of its own. False when
    // it could not be started (or on a platform without one).
    static bool OpenInSystemBrowser(const std::string& address);
};

}  // namespace tavrin
