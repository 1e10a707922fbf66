// Stored preferences on SQLite: one table, one committed write per set, every read from the file.
#include "engine/prefs/prefs.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <charconv>
#include <initializer_list>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

namespace engine {
namespace {

// Not owned: SetCurrent only stores the pointer, and the destructor of the store it points to
// clears it. There is no lock around it.
Prefs* gCurrent = nullptr;

// One observer for the whole process, shared by all stores. As a function-local static it is built
// on first use, so it can be set during the start-up of other globals.
std::function<void(const PrefWrite&)>& WriteObserver() {
    static std::function<void(const PrefWrite&)> observer;
    return observer;
}

// Announces a write of a file-backed store around `write` (which returns whether it committed).
template <class Write>
bool Observed(const std::filesystem::path& path, PrefWrite announced, Write&& write) {
    // In-memory stores have an empty path and write without being announced. A failed write is
    // announced as Begun with no Committed after it, so an observer must not take Begun as proof
    // of a change.
    const auto& observer = WriteObserver();
    if (!observer || path.empty()) return write();
    observer(announced);
    const bool ok = write();
    if (ok) {
        announced.phase = PrefWrite::Phase::Committed;
        observer(announced);
    }
    return ok;
}

// The value column has no declared type, so SQLite keeps each value exactly as it was bound.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// A prepared statement owned for the connection's lifetime.
class Statement {
public:
    Statement() = default;
    ~Statement() { Finalize(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Prepare(sqlite3* db, const char* sql) {
        // Lets a statement be prepared again without leaking the old one; finalizing null does
        // nothing.
        Finalize();
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    }
    void Finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* Get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Resets a cached statement at the end of a call: no read snapshot or lock may outlive the call,
// otherwise later reads would miss other processes' writes.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StatementUse() {
        // The reset comes first because SQLite refuses to change bindings while a statement is
        // running. Clearing them drops the pointers to the caller's text, which BindText does not
        // copy.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* stmt_;
};

bool IsBusy(int rc) {
    // Extended result codes are switched on in Connect and keep the primary code in the low byte.
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A null pointer would bind SQL NULL, so empty views bind an empty string instead.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // SQLITE_STATIC means SQLite keeps the pointer instead of a copy, so the text must stay alive
    // until the statement has been stepped and its bindings cleared.
    return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

// The view points into SQLite's own memory and ends with the next step or reset, so callers copy
// what they keep. The text is fetched before the size, because fetching may convert the value and
// change its length. SQL NULL gives an empty view.
std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string_view(data, static_cast<size_t>(size)) : std::string_view();
}

// Shortest text that reads back to the same float; also keeps inf and nan.
std::string FloatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string IntText(int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The whole text has to be a number: "1.5" is read, while "1.5x", an empty text and a value
// outside the float range give nullopt.
std::optional<float> ParseFloatText(std::string_view text) {
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Floats are stored as text; a REAL or INTEGER put there by hand is read as well.
std::optional<float> ColumnFloat(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_TEXT:
            return ParseFloatText(ColumnText(stmt, column));
        case SQLITE_FLOAT:
        case SQLITE_INTEGER:
            return static_cast<float>(sqlite3_column_double(stmt, column));
        default:
            return std::nullopt;
    }
}

// Checks the stored number against the known kinds instead of casting it, as the file may hold any
// integer.
std::optional<PrefKind> KindFromColumn(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_int64(stmt, column)) {
        case static_cast<int>(PrefKind::String):
            return PrefKind::String;
        case static_cast<int>(PrefKind::Int):
            return PrefKind::Int;
        case static_cast<int>(PrefKind::Float):
            return PrefKind::Float;
        default:
            return std::nullopt;
    }
}

// The value in a column as the text PrefEntry shows: ints and floats in their locale-free form.
std::string ValueText(PrefKind kind, sqlite3_stmt* stmt, int column) {
    // The type is read before any text access, since asking for text can convert the column. A
    // value whose type doesn't fit its kind falls through to SQLite's own text form, and NULL
    // becomes an empty string.
    const int type = sqlite3_column_type(stmt, column);
    if (kind == PrefKind::Int && type == SQLITE_INTEGER) return IntText(sqlite3_column_int64(stmt, column));
    if (kind == PrefKind::Float && type == SQLITE_FLOAT) {
        return FloatText(static_cast<float>(sqlite3_column_double(stmt, column)));
    }
    return std::string(ColumnText(stmt, column));
}

}  // namespace

// The connection with its cached statements and the outcome of the last call. Reads and writes go
// through Lookup and Write, which end in either Succeed or a recorded failure, so LastError
// describes the latest operation and not an older one.
struct Prefs::Impl {
    sqlite3* db = nullptr;
    Statement hasKey;
    Statement get;
    Statement set;
    Statement deleteKey;
    Statement deleteAll;
    Statement list;
    PrefsError lastError = PrefsError::None;
    std::string lastErrorMessage;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // Member destructors would run only after this body, too late for the close, so the statements
    // are finalized by hand. Closing a null connection is a harmless no-op, which covers an Impl
    // that never connected.
    ~Impl() {
        // Statements must go before the connection, or the close would fail and leak it.
        for (Statement* statement : {&hasKey, &get, &set, &deleteKey, &deleteAll, &list})
            statement->Finalize();
        if (const int rc = sqlite3_close(db); rc != SQLITE_OK) {
            spdlog::error("prefs: closing the store failed: {}", sqlite3_errstr(rc));
        }
    }

    // SQLite's message belongs to the most recent call on the connection, so this has to be read
    // before another call replaces it. Without a connection only the generic text for the code is
    // left.
    std::string ErrorText(int rc) const {
        const char* message = db ? sqlite3_errmsg(db) : nullptr;
        return message ? message : sqlite3_errstr(rc);
    }

    // Runs a statement that returns no rows and is not worth caching.
    int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Goes from reading to writing: integrity check, table lookup and layout check come first,
    // then the journal mode, and the table is created last. On failure `db` may still hold a
    // handle, which the destructor closes.
    bool Connect(const std::string& name, bool fileBacked, int busyTimeoutMs, std::string* reason) {
        // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one
        // store at the same time.
        int rc = sqlite3_open_v2(name.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            *reason = ErrorText(rc);
            return false;
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // Checked before anything that could write: a file that is not a sound store stays as it is.
        if (!QuickCheck(reason)) return false;
        bool hasTable = false;
        if (!HasTable(&hasTable, reason)) return false;
        // Preparing against an existing table also tests its layout: a missing column fails here,
        // before the journal mode is changed.
        if (hasTable && !PrepareStatements(reason)) return false;
        if (fileBacked) {
            if (!EnableWal(reason)) return false;
            // With WAL, a commit at this level does not wait for the disk to sync. A power cut can
            // lose the latest writes, but the database stays consistent.
            if ((rc = Exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) {
                *reason = ErrorText(rc);
                return false;
            }
        }
        // An existing table already has its statements; only a new store goes on to create the
        // table and prepare them.
        if (hasTable) return true;
        if ((rc = Exec(kCreateTable)) != SQLITE_OK) {
            *reason = ErrorText(rc);
            return false;
        }
        return PrepareStatements(reason);
    }

    bool QuickCheck(std::string* reason) {
        Statement check;
        int rc = check.Prepare(db, "PRAGMA quick_check");
        if (rc != SQLITE_OK) {
            *reason = ErrorText(rc);
            return false;
        }
        std::string problems;
        int failures = 0;
        while ((rc = sqlite3_step(check.Get())) == SQLITE_ROW) {
            const std::string_view line = ColumnText(check.Get(), 0);
            // An "ok" row short-circuits and is not counted. All other rows count as failures, but
            // only the first three go into the message.
            if (line == "ok" || ++failures > 3) continue;
            // A report may start with a banner line naming the schema, which says nothing here.
            std::string_view detail = line;
            if (detail.starts_with("*** in database") && detail.find('\n') != std::string_view::npos) {
                // Cuts the banner up to its newline, so "*** in database main ***\nPage 5: ..." is
                // reported as "Page 5: ...".
                detail = detail.substr(detail.find('\n') + 1);
            }
            if (!problems.empty()) problems += "; ";
            problems += detail;
        }
        if (rc != SQLITE_DONE) {
            *reason = ErrorText(rc);
            return false;
        }
        if (failures > 0) {
            // Remaining newlines become spaces, which keeps the reason on one log line.
            for (char& c : problems) c = c == '\n' ? ' ' : c;
            *reason = "integrity check failed: " + problems;
            return false;
        }
        return true;
    }

    bool EnableWal(std::string* reason) {
        Statement pragma;
        int rc = pragma.Prepare(db, "PRAGMA journal_mode=WAL");
        if (rc == SQLITE_OK) rc = sqlite3_step(pragma.Get());
        if (rc != SQLITE_ROW) {
            *reason = ErrorText(rc);
            return false;
        }
        // A file system without shared memory keeps the rollback journal, which is just as safe.
        if (const std::string_view mode = ColumnText(pragma.Get(), 0); mode != "wal") {
            spdlog::warn("prefs: the store keeps journal mode \"{}\" instead of WAL", mode);
        }
        return true;
    }

    // An existing store is opened without taking the write lock, so opening works while another
    // connection writes.
    bool HasTable(bool* hasTable, std::string* reason) {
        Statement exists;
        int rc =
            exists.Prepare(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
        if (rc == SQLITE_OK) rc = sqlite3_step(exists.Get());
        // count(*) gives one row even when nothing matches, so any result but a row is an error
        // and not a missing table.
        if (rc != SQLITE_ROW) {
            *reason = ErrorText(rc);
            return false;
        }
        *hasTable = sqlite3_column_int(exists.Get(), 0) > 0;
        return true;
    }

    bool PrepareStatements(std::string* reason) {
        // Parameter 1 is the key wherever there is one, which Write and Lookup rely on. The upsert
        // replaces kind and value together, so a key can change its kind without keeping the old
        // value.
        const std::pair<Statement*, const char*> statements[] = {
            {&hasKey, "SELECT 1 FROM prefs WHERE key = ?1"},
            {&get, "SELECT kind, value FROM prefs WHERE key = ?1"},
            {&set,
             "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&deleteKey, "DELETE FROM prefs WHERE key = ?1"},
            {&deleteAll, "DELETE FROM prefs"},
            {&list, "SELECT key, kind, value FROM prefs ORDER BY key"},
        };
        for (const auto& [statement, sql] : statements) {
            if (const int rc = statement->Prepare(db, sql); rc != SQLITE_OK) {
                *reason = "unexpected table layout: " + ErrorText(rc);
                return false;
            }
        }
        return true;
    }

    void Succeed() {
        lastError = PrefsError::None;
        lastErrorMessage.clear();
    }

    void Fail(int rc, std::string_view action, std::string_view key) {
        // Busy is told apart because another connection holds the lock and the same call may work
        // later.
        lastError = IsBusy(rc) ? PrefsError::Busy : PrefsError::Failed;
        lastErrorMessage = ErrorText(rc);
        if (key.empty()) {
            spdlog::error("prefs: {} failed: {}", action, lastErrorMessage);
        } else {
            spdlog::error("prefs: {} of \"{}\" failed: {}", action, key, lastErrorMessage);
        }
    }

    // Runs a write that is bound up to its key; SQLite's autocommit makes it one transaction.
    template <typename BindRest>
    bool Write(sqlite3_stmt* stmt, std::string_view action, std::string_view key, BindRest&& bindRest) {
        // Lives to the end of the function, so Fail still reads the message of this error before
        // the statement is reset.
        const StatementUse use(stmt);
        int rc = BindText(stmt, 1, key);
        if (rc == SQLITE_OK) rc = bindRest(stmt);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        // A write gives no rows, so success is SQLITE_DONE. Deleting a key that does not exist
        // ends there too and returns true.
        if (rc != SQLITE_DONE) {
            Fail(rc, action, key);
            return false;
        }
        Succeed();
        return true;
    }

    template <typename BindValue>
    bool Store(std::string_view key, PrefKind kind, BindValue&& bindValue) {
        // Adds the kind as parameter 2 and leaves parameter 3, the value, to the caller; a failed
        // bind stops before the statement runs.
        return Write(set.Get(), "storing", key, [&](sqlite3_stmt* stmt) {
            const int rc = sqlite3_bind_int(stmt, 2, static_cast<int>(kind));
            return rc == SQLITE_OK ? bindValue(stmt) : rc;
        });
    }

    // Calls onRow(kind, statement) when the key exists with a known kind.
    template <typename OnRow>
    void Lookup(std::string_view key, OnRow&& onRow) {
        // An absent key ends as success without a call to onRow, so getters keep their default and
        // LastError is None. The row is readable only inside onRow, as the statement is reset on
        // return.
        sqlite3_stmt* stmt = get.Get();
        const StatementUse use(stmt);
        int rc = BindText(stmt, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto kind = KindFromColumn(stmt, 0);
            if (!kind) {
                // Present but not readable: reported as a failure, so that no caller takes it for absent.
                lastError = PrefsError::Failed;
                lastErrorMessage = "the stored value has an unknown kind " + IntText(sqlite3_column_int64(stmt, 0));
                spdlog::error("prefs: reading of \"{}\" failed: {}", key, lastErrorMessage);
                return;
            }
            onRow(*kind, stmt);
        } else if (rc != SQLITE_DONE) {
            Fail(rc, "reading", key);
            return;
        }
        Succeed();
    }
};

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& dir, std::string* error) {
    return Open(dir, PrefsOptions{}, error);
}

std::unique_ptr<Prefs> Prefs::Open(const std::filesystem::path& dir, const PrefsOptions& options,
                                   std::string* error) {
    // A failure is logged and also copied to `error` when given. Returning null destroys the
    // half-open Prefs, which closes the connection.
    const std::filesystem::path path = dir / kFileName;
    const auto fail = [&](std::string_view reason) -> std::unique_ptr<Prefs> {
        std::string message = "prefs store " + path.string() + " is unreadable: ";
        message += reason;
        spdlog::error("{}", message);
        if (error) *error = std::move(message);
        return nullptr;
    };
    std::error_code ec;
    // Creates missing parent folders as well; a folder that already exists is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) return fail("cannot create its folder: " + ec.message());

    std::unique_ptr<Prefs> prefs(new Prefs());
    prefs->impl_ = std::make_unique<Impl>();
    prefs->path_ = path;
    std::string reason;
    if (!prefs->impl_->Connect(path.string(), true, options.busyTimeoutMs, &reason)) return fail(reason);
    return prefs;
}

std::unique_ptr<Prefs> Prefs::OpenInMemory() {
    std::unique_ptr<Prefs> prefs(new Prefs());
    prefs->impl_ = std::make_unique<Impl>();
    std::string reason;
    // path_ stays empty here, and that marks the store as in-memory: Observed skips its
    // announcements and Flush returns at once.
    if (!prefs->impl_->Connect(":memory:", false, 0, &reason)) {
        spdlog::error("prefs: cannot create an in-memory store: {}", reason);
        return nullptr;
    }
    return prefs;
}

Prefs::~Prefs() {
    // Keeps Current() from returning a destroyed store; a different current store is left alone.
    if (gCurrent == this) gCurrent = nullptr;
}

// False means either absent or failed to read; LastError tells them apart. A row with an unknown
// kind counts as present here, while the getters report it as a failure.
bool Prefs::HasKey(std::string_view key) {
    sqlite3_stmt* stmt = impl_->hasKey.Get();
    const StatementUse use(stmt);
    int rc = BindText(stmt, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        impl_->Fail(rc, "reading", key);
        return false;
    }
    impl_->Succeed();
    return rc == SQLITE_ROW;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string value(defaultValue);
    impl_->Lookup(key, [&](PrefKind kind, sqlite3_stmt* stmt) {
        // A key stored under another kind gives the default and is no error: GetString on a value
        // from SetInt does not convert it.
        if (kind == PrefKind::String && sqlite3_column_type(stmt, 1) == SQLITE_TEXT)
            value = ColumnText(stmt, 1);
    });
    return value;
}

int32_t Prefs::GetInt(std::string_view key, int32_t defaultValue) {
    int32_t value = defaultValue;
    impl_->Lookup(key, [&](PrefKind kind, sqlite3_stmt* stmt) {
        if (kind != PrefKind::Int || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return;
        const int64_t stored = sqlite3_column_int64(stmt, 1);
        // The column holds 64 bits, so a number put there by another tool may not fit. 3000000000
        // gives the default instead of a wrapped negative value.
        if (stored >= std::numeric_limits<int32_t>::min() && stored <= std::numeric_limits<int32_t>::max()) {
            value = static_cast<int32_t>(stored);
        }
    });
    return value;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    float value = defaultValue;
    impl_->Lookup(key, [&](PrefKind kind, sqlite3_stmt* stmt) {
        if (kind != PrefKind::Float) return;
        // Text that is not a complete number leaves the default in place.
        if (const auto stored = ColumnFloat(stmt, 1)) value = *stored;
    });
    return value;
}

bool Prefs::SetString(std::string_view key, std::string_view value) {
    return Observed(path_, {PrefWrite::Phase::Begun, key, false, PrefKind::String, value}, [&] {
        return impl_->Store(key, PrefKind::String, [&](sqlite3_stmt* stmt) { return BindText(stmt, 3, value); });
    });
}

bool Prefs::SetInt(std::string_view key, int32_t value) {
    // This text is only for the observer; the column receives the integer itself.
    const std::string text = IntText(value);
    return Observed(path_, {PrefWrite::Phase::Begun, key, false, PrefKind::Int, text}, [&] {
        return impl_->Store(key, PrefKind::Int, [&](sqlite3_stmt* stmt) { return sqlite3_bind_int(stmt, 3, value); });
    });
}

bool Prefs::SetFloat(std::string_view key, float value) {
    // The same text goes to the observer and into the column. SQLite would turn a NaN bound as a
    // double into NULL, while as text it survives. The local has to outlive the write, since it is
    // bound without a copy.
    const std::string text = FloatText(value);
    return Observed(path_, {PrefWrite::Phase::Begun, key, false, PrefKind::Float, text}, [&] {
        return impl_->Store(key, PrefKind::Float, [&](sqlite3_stmt* stmt) { return BindText(stmt, 3, text); });
    });
}

bool Prefs::DeleteKey(std::string_view key) {
    // Kind and value are placeholders here; the `true` marks a deletion. It is announced whether
    // or not the key exists.
    return Observed(path_, {PrefWrite::Phase::Begun, key, true, PrefKind::String, {}}, [&] {
        return impl_->Write(impl_->deleteKey.Get(), "deleting", key, [](sqlite3_stmt*) { return SQLITE_OK; });
    });
}

bool Prefs::DeleteAll() {
    // An empty key together with the deletion mark stands for the whole store.
    return Observed(path_, {PrefWrite::Phase::Begun, {}, true, PrefKind::String, {}}, [&] { return DeleteAllNow(); });
}

bool Prefs::DeleteAllNow() {
    sqlite3_stmt* stmt = impl_->deleteAll.Get();
    const StatementUse use(stmt);
    // The statement has no parameters, so it is stepped directly instead of through Write, which
    // would bind a key.
    if (const int rc = sqlite3_step(stmt); rc != SQLITE_DONE) {
        impl_->Fail(rc, "deleting all keys", {});
        return false;
    }
    impl_->Succeed();
    return true;
}

// Moves the commits gathered in the WAL file into the main database file. Writes are already
// committed and visible to other connections without it.
void Prefs::Flush() {
    if (path_.empty()) return;
    // TRUNCATE waits for readers to move on; when they do not in time, copy what can be copied now.
    int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (IsBusy(rc))
        rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Reached as Busy when the passive attempt was blocked as well, for instance by another
        // connection's checkpoint.
        impl_->Fail(rc, "flushing", {});
        return;
    }
    impl_->Succeed();
}

// Nullopt covers both an absent key and a failed read; LastError is None only for the first.
std::optional<PrefEntry> Prefs::Find(std::string_view key) {
    std::optional<PrefEntry> entry;
    impl_->Lookup(key, [&](PrefKind kind, sqlite3_stmt* stmt) {
        entry = PrefEntry{std::string(key), kind, ValueText(kind, stmt, 1)};
    });
    return entry;
}

std::vector<PrefEntry> Prefs::List() {
    std::vector<PrefEntry> entries;
    sqlite3_stmt* stmt = impl_->list.Get();
    const StatementUse use(stmt);
    int rc = SQLITE_OK;
    // Rows come in key order from the query. Each is copied into its entry before the next step
    // invalidates the column views.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto kind = KindFromColumn(stmt, 1);
        if (!kind) {
            spdlog::warn("prefs: \"{}\" has an unknown kind and is not listed", ColumnText(stmt, 0));
            // One unreadable row is skipped and does not make the listing fail, unlike a direct
            // read of that key.
            continue;
        }
        entries.push_back(PrefEntry{std::string(ColumnText(stmt, 0)), *kind, ValueText(*kind, stmt, 2)});
    }
    if (rc != SQLITE_DONE) {
        impl_->Fail(rc, "listing", {});
        // Hands back the rows read before the error, so a caller that needs the full list has to
        // check LastError.
        return entries;
    }
    impl_->Succeed();
    return entries;
}

PrefsError Prefs::LastError() const {
    return impl_->lastError;
}

const std::string& Prefs::LastErrorMessage() const {
    return impl_->lastErrorMessage;
}

Prefs* Prefs::Current() {
    return gCurrent;
}

void Prefs::SetCurrent(Prefs* prefs) {
    // The store must outlive its use as current or be destroyed through its destructor, which
    // resets the pointer; null unsets it.
    gCurrent = prefs;
}

void Prefs::SetWriteObserver(std::function<void(const PrefWrite&)> observer) {
    // Replaces the observer for all stores; an empty function turns the announcements off.
    WriteObserver() = std::move(observer);
}

}  // namespace engine
