// tavrin-prefs: lists, reads and edits the game's stored preferences from the command line.
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/prefs/data_dir.h"
#include "engine/prefs/prefs.h"

namespace {

// Turns one command line into one operation on the preference store and an exit code. main parses
// the options, builds a Session and passes it to the Run function of the chosen subcommand, which
// opens the store only when it needs it. Results go to stdout and errors to stderr, so output can
// be piped. The helpers in between format stored text for display and parse numbers strictly.
// Scripts and tests depend on the numeric exit codes, so existing values must stay as they are.
enum ExitCode : int { kOk = 0, kNotFound = 1, kUsage = 2, kStoreFailure = 3 };

constexpr size_t kListedChars = 80;

// Shown below the --help text. It repeats the busy message of StoreFailure and the values of
// ExitCode, so a change to either belongs here as well.
constexpr const char* kFooter =
    "Safe while the game runs: every write is one atomic SQLite transaction and the game reads the\n"
    "store without a cache, so it sees a change at its next read (a record the game keeps in memory and\n"
    "saves again replaces the edit). While another program is writing, a write waits up to --timeout-ms\n"
    "and then fails with \"store is busy\", leaving the store as it was.\n"
    "\n"
    "Exit codes: 0 ok, 1 key not found, 2 usage error or bad value, 3 store unreadable or busy.";

void PrintError(std::string_view message) {
    // The precision argument limits the output to the view's length, because a string_view need
    // not end in a null character.
    std::fprintf(stderr, "tavrin-prefs: %.*s\n", int(message.size()), message.data());
}

void PrintLine(std::string_view text) {
    // Written by length, so a stored text with a null character inside is not cut off there.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

const char* KindName(engine::PrefKind kind) {
    switch (kind) {
        case engine::PrefKind::Int:
            return "int";
        case engine::PrefKind::Float:
            return "float";
        case engine::PrefKind::String:
            break;
    }
    return "text";
}

// Control characters are escaped so that every listed entry stays on one line.
std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes of 0x80 and up are negative and would pass the test for
        // control characters below. As unsigned values they are copied, which keeps UTF-8 text
        // readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            // Two hex digits, high half first: byte 0x1b becomes \x1b.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// The first kListedChars characters (UTF-8 sequences are never split), an ellipsis and the full length.
std::string Shortened(std::string_view text) {
    size_t chars = 0;
    size_t end = 0;
    while (end < text.size()) {
        // UTF-8 continuation bytes have the top bits 10, so any other byte begins a character.
        const bool startsChar = (static_cast<unsigned char>(text[end]) & 0xc0) != 0x80;
        // The count is compared before it goes up, so the cut falls where character 81 begins, and
        // a text of exactly 80 characters is shown whole. For 100 two-byte characters, end is 160
        // at that point.
        if (startsChar && chars++ == kListedChars) {
            // The text is cut before it is escaped, so an escape such as \n counts as one
            // character and is never split. The size is that of the stored bytes.
            return Printable(text.substr(0, end)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
        }
        ++end;
    }
    return Printable(text);
}

// Re-indents valid JSON token by token, so numbers and strings appear exactly as stored.
std::string IndentJson(std::string_view json) {
    std::string out;
    // Displayed passes in only text that the JSON parser accepted. Its brackets therefore balance,
    // and depth cannot drop below zero, where the cast in newline would give a huge length.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    const auto newline = [&] {
        out += '\n';
        out.append(static_cast<size_t>(depth) * 2, ' ');
    };
    const auto nextToken = [&](size_t from) {
        while (from < json.size() &&
               (json[from] == ' ' || json[from] == '\t' || json[from] == '\n' || json[from] == '\r')) {
            ++from;
        }
        return from;
    };
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            // Whitespace between tokens is dropped, since the indenter puts in its own; inside
            // strings it was already copied above.
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                break;
            case '"':
                inString = true;
                out += c;
                break;
            case '{':
            case '[': {
                // Looks past whitespace for the matching closer, so an empty container prints as
                // {} or [] on one line. Moving i to the closer keeps the loop from handling it
                // again and lowering depth without a matching increase.
                const size_t next = nextToken(i + 1);
                if (next < json.size() && json[next] == (c == '{' ? '}' : ']')) {
                    out += c;
                    out += json[next];
                    i = next;
                    break;
                }
                out += c;
                ++depth;
                newline();
                break;
            }
            case '}':
            case ']':
                // Depth goes down before the line break, so the closer lines up with the line that
                // opened the container.
                --depth;
                newline();
                out += c;
                break;
            case ',':
                out += c;
                newline();
                break;
            case ':':
                out += ": ";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// Objects and arrays are shown indented; any other text (JSON scalars included) as it is.
std::string Displayed(std::string_view text) {
    // The first character is tested before the parser runs, so plain text and scalars skip
    // validation. A text that starts like an object but is cut short, such as {"coins": 15, fails
    // accept and is returned unchanged.
    const size_t first = text.find_first_not_of(" \t\r\n");
    const bool container = first != std::string_view::npos && (text[first] == '{' || text[first] == '[');
    if (container && nlohmann::json::accept(text)) return IndentJson(text);
    return std::string(text);
}

// from_chars takes no leading space or plus sign, and reports 2147483648 as out of range. It stops
// at the x in 12x without an error, so the end pointer must be compared as well.
std::optional<int32_t> ParseInt(std::string_view text) {
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Follows the same whole-text rule as ParseInt, so 0,5 fails at the comma whatever the locale.
// from_chars does accept words such as nan and inf, which is why isfinite is needed too.
std::optional<float> ParseFloat(std::string_view text) {
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

struct Options {
    std::filesystem::path dataDir;
    int timeoutMs = engine::PrefsOptions{}.busyTimeoutMs;
};

// Holds the options and, after a successful Open, the store. Store and StoreFailure dereference
// prefs_, so they may be called only once Open has returned true.
class Session {
public:
    explicit Session(const Options& options) : options_(options) {}

    // Reading commands never create a store: a missing one is simply empty.
    bool StoreExists() const {
        std::error_code ec;
        // The overload with an error code returns false on failure instead of throwing.
        return std::filesystem::exists(options_.dataDir / engine::Prefs::kFileName, ec);
    }

    bool Open() {
        std::string error;
        prefs_ = engine::Prefs::Open(options_.dataDir, engine::PrefsOptions{options_.timeoutMs}, &error);
        // The reason is printed here, so callers only need to return kStoreFailure.
        if (!prefs_) PrintError(error);
        return prefs_ != nullptr;
    }

    engine::Prefs& Store() { return *prefs_; }

    // Call this straight after the operation that failed, because it reads the store's last error.
    // It returns the exit code, so a command can print and return in one statement.
    int StoreFailure(std::string_view action) const {
        if (prefs_->LastError() == engine::PrefsError::Busy) {
            PrintError("store is busy (another program holds it for writing); nothing was changed");
        } else {
            PrintError(std::string(action) + " failed: " + prefs_->LastErrorMessage());
        }
        return kStoreFailure;
    }

private:
    Options options_;
    std::unique_ptr<engine::Prefs> prefs_;
};

int NotFound(std::string_view key) {
    PrintError("no stored value for \"" + std::string(key) + "\"");
    return kNotFound;
}

int RunList(Session& session) {
    if (!session.StoreExists()) return kOk;
    if (!session.Open()) return kStoreFailure;
    const auto entries = session.Store().List();
    // Checked before the first row is printed, so a failed listing does not leave partial output
    // on stdout.
    if (session.Store().LastError() != engine::PrefsError::None) return session.StoreFailure("listing");
    for (const auto& entry : entries) {
        // Shortened already escapes text values. Keys are escaped separately below, since a tab or
        // newline in a key would break the columns.
        const std::string value = entry.kind == engine::PrefKind::String ? Shortened(entry.text) : entry.text;
        PrintLine(Printable(entry.key) + '\t' + KindName(entry.kind) + '\t' + value);
    }
    return kOk;
}

int RunGet(Session& session, const std::string& key) {
    if (!session.StoreExists()) return NotFound(key);
    if (!session.Open()) return kStoreFailure;
    const auto entry = session.Store().Find(key);
    // The error is checked before the empty result, so a failed read is not reported as a missing
    // key.
    if (session.Store().LastError() != engine::PrefsError::None) return session.StoreFailure("reading");
    if (!entry) return NotFound(key);
    PrintLine(entry->kind == engine::PrefKind::String ? Displayed(entry->text) : entry->text);
    return kOk;
}

int RunSet(Session& session, const std::string& key, const std::string& value, bool asInt, bool asFloat) {
    std::optional<int32_t> intValue;
    std::optional<float> floatValue;
    // Numbers are parsed before the store is opened, so a bad value ends with a usage error and
    // creates no store.
    if (asInt && !(intValue = ParseInt(value))) {
        PrintError("\"" + value + "\" is not a 32-bit integer");
        return kUsage;
    }
    if (asFloat && !(floatValue = ParseFloat(value))) {
        PrintError("\"" + value + "\" is not a finite 32-bit float");
        return kUsage;
    }
    if (!session.Open()) return kStoreFailure;
    auto& prefs = session.Store();
    // The optional that holds a value decides the kind. It tests presence and not the number, so a
    // stored 0 still counts as an integer; with neither flag the value is kept as text.
    const bool stored = intValue     ? prefs.SetInt(key, *intValue)
                        : floatValue ? prefs.SetFloat(key, *floatValue)
                                     : prefs.SetString(key, value);
    return stored ? kOk : session.StoreFailure("storing");
}

int RunDelete(Session& session, const std::string& key) {
    if (!session.StoreExists()) return NotFound(key);
    if (!session.Open()) return kStoreFailure;
    auto& prefs = session.Store();
    // Looked up first so that deleting an absent key gives exit code 1 instead of passing as a
    // success.
    const bool present = prefs.HasKey(key);
    if (prefs.LastError() != engine::PrefsError::None) return session.StoreFailure("reading");
    if (!present) return NotFound(key);
    return prefs.DeleteKey(key) ? kOk : session.StoreFailure("deleting");
}

int RunDeleteAll(Session& session, bool confirmed) {
    // Confirmation comes before any access to the store, so an unconfirmed call is refused even
    // when there is nothing to delete.
    if (!confirmed) {
        PrintError("delete-all removes every stored value; add --yes to confirm");
        return kUsage;
    }
    if (!session.StoreExists()) return kOk;
    if (!session.Open()) return kStoreFailure;
    return session.Store().DeleteAll() ? kOk : session.StoreFailure("deleting");
}

}  // namespace

int main(int argc, char** argv) {
    // The tool reports every failure itself; the store's own log lines would repeat them.
    spdlog::set_level(spdlog::level::off);

    CLI::App app{"Lists, reads and edits Tavrin's stored preferences.", "tavrin-prefs"};
    app.footer(kFooter);
    app.require_subcommand(1);
    // Lets the global options follow the subcommand as well as precede it.
    app.fallthrough();

    std::string dataDir;
    Options options;
    app.add_option("--data-dir", dataDir,
                   "Folder holding prefs.sqlite (default: $TAVRIN_DATA_DIR, else $XDG_DATA_HOME/tavrin, "
                   "else ~/.local/share/tavrin)");
    app.add_option("--timeout-ms", options.timeoutMs, "How long a write waits for a busy store")
        ->check(CLI::Range(0, 600000))
        ->capture_default_str();

    // These variables are shared by the subcommands. That works because exactly one subcommand is
    // required, so only one KEY option fills key.
    std::string key;
    std::string value;
    bool asInt = false;
    bool asFloat = false;
    bool asText = false;
    bool confirmed = false;

    CLI::App* list = app.add_subcommand("list", "Print every key with its kind and value");
    CLI::App* get = app.add_subcommand("get", "Print one value (JSON text indented)");
    get->add_option("KEY", key, "Key to read")->required();
    CLI::App* set = app.add_subcommand("set", "Store a value (text unless --int or --float)");
    set->add_option("KEY", key, "Key to write")->required();
    set->add_option("VALUE", value, "Value to store")->required();
    CLI::Option* intFlag = set->add_flag("--int", asInt, "Store a 32-bit integer");
    CLI::Option* floatFlag = set->add_flag("--float", asFloat, "Store a 32-bit float");
    CLI::Option* textFlag = set->add_flag("--text", asText, "Store text (the default)");
    // The two statements cover all three pairs of kind flags. RunSet is not given asText, since
    // text is what it stores when neither number flag is set.
    intFlag->excludes(floatFlag)->excludes(textFlag);
    floatFlag->excludes(textFlag);
    CLI::App* remove = app.add_subcommand("delete", "Remove one key");
    remove->add_option("KEY", key, "Key to remove")->required();
    CLI::App* removeAll = app.add_subcommand("delete-all", "Remove every key");
    removeAll->add_flag("--yes", confirmed, "Confirm removing everything");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also reports --help by throwing. app.exit prints the help or the error and returns
        // 0 for help; its other codes are all turned into kUsage.
        return app.exit(e) == 0 ? kOk : kUsage;
    }

    options.dataDir = dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(dataDir);
    Session session(options);
    // A subcommand converts to true when it was present on the command line.
    if (*list) return RunList(session);
    if (*get) return RunGet(session, key);
    if (*set) return RunSet(session, key, value, asInt, asFloat);
    if (*remove) return RunDelete(session, key);
    if (*removeAll) return RunDeleteAll(session, confirmed);
    return kUsage;
}
