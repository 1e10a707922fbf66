// The link button.
#include "game/ui/open_url_btn.h"

#include <cctype>
#include <cerrno>

#include <spdlog/spdlog.h>

#if defined(__linux__)
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"

namespace tavrin {

namespace {

// Checks a link address and hands it to whatever can open it. A button click runs OpenUri, which
// refuses what IsWebAddress rejects, then prefers an installed opener, then only logs in a
// headless run, and otherwise turns to the system's browser. On Linux that goes through two forks,
// so the game waits just for a short-lived middle process; elsewhere it logs and returns false.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

void OpenUrlBtn::VisitFields(engine::FieldVisitor& v) {
    v("uri", uri);
    v("button", button);
}

void OpenUrlBtn::Awake() {
    if (!button) button = engine::Ref<engine::ui::Button>(gameObject().GetComponent<engine::ui::Button>());
    engine::ui::Button* b = button.Get();
    if (!b) {
        spdlog::warn("OpenUrlBtn on {}: no button to wire", gameObject().name());
        return;
    }
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([self = engine::Ref<OpenUrlBtn>(this)] {
        if (OpenUrlBtn* link = self.Get()) link->OpenUri();
    });
}

bool OpenUrlBtn::IsWebAddress(std::string_view address) {
    if (address.empty() || address.size() > kMaxLength) return false;
    for (const char c : address) {
        // Compared as unsigned, bytes from 0x80 up pass; as signed values they would be negative
        // and be refused along with the control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    std::string_view rest;
    if (StartsWithNoCase(address, "https://")) {
        rest = address.substr(8);
    } else if (StartsWithNoCase(address, "http://")) {
        rest = address.substr(7);
    } else {
        return false;
    }
    // A host comes first: not empty, not a path, a query or a fragment.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#' &&
           rest.front() != ':' && rest.front() != '@';
}

bool OpenUrlBtn::OpenUri() {
    if (!IsWebAddress(uri)) {
        spdlog::warn(kRefusedLog, uri);
        return false;
    }
    // An installed opener comes before the headless test, so it is called in headless runs too,
    // and its own result is returned.
    if (const Opener& opener = OpenerHook()) {
        spdlog::info(kOpenLog, uri);
        return opener(uri);
    }
    if (engine().config().headless) {
        spdlog::info(kHeadlessLog, uri);
        return true;
    }
    spdlog::info(kOpenLog, uri);
    return OpenInSystemBrowser(uri);
}

OpenUrlBtn::Opener& OpenUrlBtn::OpenerHook() {
    static Opener opener;
    return opener;
}

bool OpenUrlBtn::OpenInSystemBrowser(const std::string& address) {
#if defined(__linux__)
    // Everything the new process needs is made before the fork.
    std::string program = "xdg-open";
    std::string argument = address;
    // execvp wants writable char pointers ending in a null, hence the two local strings.
    char* const argv[] = {program.data(), argument.data(), nullptr};
    const pid_t child = fork();
    if (child < 0) {
        spdlog::warn("Open link: the browser could not be started (fork failed)");
        return false;
    }
    if (child == 0) {
        // The child starts the browser in a grandchild and leaves at once, so the game waits for
        // nothing and no finished process is left behind.
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(argv[0], argv);
            _exit(127);
        }
        // _exit skips the exit handlers and stream buffers copied from the game, which exit would
        // run and flush a second time.
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    pid_t waited = -1;
    do {
        // A signal can interrupt the wait before the child has ended; EINTR therefore means wait
        // again.
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // Exit code 1 is the child's report that the second fork failed.
    if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        spdlog::warn("Open link: the browser could not be started");
        return false;
    }
    return true;
#else
    spdlog::warn("Open link: this platform has no browser launcher; {} not opened", address);
    return false;
#endif
}

}  // namespace tavrin
