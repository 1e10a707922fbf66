// Stored preferences: string keys to text, int or float values in one SQLite file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PrefKind : int { String = 0, Int = 1, Float = 2 };

struct PrefEntry {
    std::string key;
    PrefKind kind = PrefKind::String;
    std::string text;  // the value as stored (ints and floats as locale-free text)
};

struct PrefsOptions {
    // How long a write waits for another connection (the inspector, a second game) to let go.
    int busyTimeoutMs = 2000;
};

// How an operation ended; lets callers tell a busy store from a broken one.
enum class PrefsError : int { None = 0, Busy, Failed };

// One write of a file-backed store, as a write observer sees it: announced when it begins and again once
// it has committed (a failed write is announced only as begun).
struct PrefWrite {
    enum class Phase : int { Begun, Committed };
    Phase phase = Phase::Begun;
    std::string_view key;     // empty when every key is deleted
    bool deleted = false;     // a delete of `key`, or of every key when `key` is empty
    PrefKind kind = PrefKind::String;
    std::string_view text;    // the value as Find shows it afterwards (empty for deletes)
};

// Every call goes to the database (no cache), so changes made by another process are seen at the
// next read. Main thread only: a Prefs object does no locking of its own.
class Prefs {
public:
    static constexpr const char* kFileName = "prefs.sqlite";

    // Opens (creating if needed) dir/prefs.sqlite. On failure returns null and fills error with
    // "prefs store <path> is unreadable: <reason>"; a file that is not a sound database is left untouched.
    static std::unique_ptr<Prefs> Open(const std::filesystem::path& dir, std::string* error = nullptr);
    static std::unique_ptr<Prefs> Open(const std::filesystem::path& dir, const PrefsOptions& options,
                                       std::string* error = nullptr);
    // A store that lives only as long as the object: the fallback when the file is unreadable.
    static std::unique_ptr<Prefs> OpenInMemory();
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    bool HasKey(std::string_view key);
    // Absent key or a value of another kind gives the default.
    std::string GetString(std::string_view key, std::string_view defaultValue = "");
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    float GetFloat(std::string_view key, float defaultValue = 0.0f);
    // Each set is one committed write; returns false (and logs) when the store refused it.
    bool SetString(std::string_view key, std::string_view value);
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    // Deleting an absent key succeeds.
    bool DeleteKey(std::string_view key);
    bool DeleteAll();
    // Checkpoints the journal into the main file (called on pause and quit).
    void Flush();

    // One entry whatever its kind; nullopt when absent (or unreadable, see LastError).
    std::optional<PrefEntry> Find(std::string_view key);
    // All entries in key order.
    std::vector<PrefEntry> List();
    // The database file; empty for an in-memory store.
    const std::filesystem::path& Path() const { return path_; }

    // How the most recent operation ended (None when it succeeded) and the database's message.
    PrefsError LastError() const;
    const std::string& LastErrorMessage() const;

    // The store the game uses; installed by the application (and tests), may be null. Not owning:
    // a store that is destroyed while current uninstalls itself.
    static Prefs* Current();
    static void SetCurrent(Prefs* prefs);
    // Called around every write of every file-backed store of the process (tools and tests that follow
    // what is saved); empty to stop. In-memory stores are not reported.
    static void SetWriteObserver(std::function<void(const PrefWrite&)> observer);

private:
    Prefs() = default;
    bool DeleteAllNow();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
};

}  // namespace engine
