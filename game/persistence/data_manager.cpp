// DataManager's stores and conversions; the JSON itself lives in JsonWriter and JsonReader.
#include "game/persistence/data_manager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <spdlog/spdlog.h>

#include "engine/prefs/data_dir.h"
#include "engine/prefs/prefs.h"
#include "engine/text/resources.h"
#include "game/persistence/base64.h"
#include "game/persistence/gzip.h"
#include "game/persistence/unreadable_keys.h"
#include "game/persistence/utf8_text.h"

namespace tavrin {
namespace fs = std::filesystem;

namespace {

// An empty path means that no override is set. The function-local static is built on first use, so
// it does not depend on the initialization order of other globals.
fs::path& PersistentDataPathOverride() {
    static fs::path path;
    return path;
}

// Relative and inside its folder: no root, no drive, no ".." step with either kind of slash.
bool IsContained(std::string_view name) {
    // The path later reaches open() as a C string, which ends at the first NUL, so the name
    // checked here and the file opened would differ.
    if (name.find('\0') != std::string_view::npos) return false;
    // Joining a folder with an absolute path through operator/ discards the folder, so a rooted
    // name would leave the store entirely.
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return false;
    if (fs::path(name).has_root_name()) return false;
    // Compares whole parts between slashes, so "a..b" passes while "saves/../x" splits into
    // "saves" and "..", and is refused. An empty name passes: GetFullPath takes it as the store's
    // top folder.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Every file operation that takes a folder and a name gets its path here, so both are checked
// before the disk is touched. The name may itself hold subfolders, as in "slot1/hero.json".
std::optional<fs::path> FilePath(std::string_view dir, std::string_view fileName) {
    // IsContained accepts empty text, but an empty file name would resolve to the folder itself,
    // so it is refused here.
    if (fileName.empty() || !IsContained(fileName)) {
        spdlog::error("DataManager: refusing file name \"{}\": it must be a relative name inside its folder",
                      fileName);
        return std::nullopt;
    }
    auto folder = DataManager::GetFullPath(dir);
    if (!folder) return std::nullopt;
    return *folder / fs::path(fileName);
}

bool IsRegularFile(const fs::path& path) {
    // The error_code overload does not throw: a missing or inaccessible path simply counts as no
    // regular file.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // write() may take fewer bytes than offered, so the loop drops what was taken and offers
        // the rest. An interrupted call wrote nothing and is repeated. On failure errno is left
        // for the caller to read.
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Writes a sibling temp file, syncs it and renames it over the target, so a crash leaves either the
// old file or the new one, never a torn mix.
bool ReplaceFileAtomically(const fs::path& target, std::string_view text, std::string& error) {
    // The suffix goes after the whole name, "hero.json" to "hero.json.tmp", which keeps the temp
    // file in the target's folder and so on the same file system, as rename needs. A leftover one
    // has the extension ".tmp", so GetJsonStringsFromAllFiles passes over it.
    fs::path temp = target;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The data must be synced before the rename; otherwise the new name could reach the disk ahead
    // of the contents and a crash would leave an empty or partial file.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Read errno now, because the close below may change it.
    if (!ok) error = std::strerror(errno);
    // The descriptor is closed on failure too, but a close error is recorded only when nothing
    // failed earlier, so the first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
    }
    // Up to here the target has not been touched, so dropping the temp file leaves the old save in
    // place.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is synced.
    const int dirFd = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder does not change the result: the rename has already put
    // the new text in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Empty text is what the writer gives for a record it refused; saving it would hide the old record.
bool CheckSavable(std::string_view json, std::string_view name) {
    if (json.empty()) {
        spdlog::error("DataManager: \"{}\" was not saved: there is no JSON text to save", name);
        return false;
    }
    // A text over the limit would be stored but then refused by every load, so it is stopped while
    // the old record still exists. Exactly kMaxBytes is accepted.
    if (json.size() > JsonReader::kMaxBytes) {
        spdlog::error(
            "DataManager: \"{}\" was not saved: its {} bytes of JSON exceed the {} bytes a load accepts",
            name, json.size(), JsonReader::kMaxBytes);
        return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool DataManager::SaveTextToPrefs(std::string_view json, std::string_view prefKey) {
    engine::Prefs* prefs = engine::Prefs::Current();
    if (!prefs) {
        spdlog::error("DataManager: no preference store is open; \"{}\" was not saved", prefKey);
        return false;
    }
    if (!CheckSavable(json, prefKey)) return false;
    // LoadDataFromPrefs puts a key on hold when its stored text could not be read; saving is
    // refused until a later load of that key releases it.
    if (UnreadableKeys::RefuseSave(prefKey)) return false;
    if (!prefs->SetString(prefKey, json)) {
        spdlog::error("DataManager: the preference store refused to save \"{}\"", prefKey);
        return false;
    }
    return true;
}

DataManager::StoredText DataManager::ReadPrefsText(std::string_view prefKey) {
    engine::Prefs* prefs = engine::Prefs::Current();
    if (!prefs) {
        spdlog::error("DataManager: no preference store is open; cannot load \"{}\"", prefKey);
        return {LoadStatus::Unreadable, {}, "no preference store is open"};
    }
    std::optional<engine::PrefEntry> entry = prefs->Find(prefKey);
    if (!entry) {
        // Find gives nothing both for a missing key and for a failed lookup, and LastError
        // separates the two. Only a missing key is Absent; reporting a failure that way would let
        // the caller start afresh and save over the existing record.
        if (prefs->LastError() == engine::PrefsError::None) return {};
        const std::string reason = "the preference store failed: " + prefs->LastErrorMessage();
        LogUnreadable("stored record", reason, prefKey);
        return {LoadStatus::Unreadable, {}, reason};
    }
    if (entry->kind != engine::PrefKind::String) {
        const std::string reason = "the key holds a number, not JSON text";
        LogUnreadable("stored record", reason, prefKey);
        return {LoadStatus::Unreadable, {}, reason};
    }
    return {LoadStatus::Ok, std::move(entry->text), {}};
}

void DataManager::NoteStoredRead(std::string_view prefKey, LoadStatus status, std::string_view error) {
    // Without an open store the read is Unreadable, but it says nothing about the key itself.
    // Holding it would block saves once a store is opened.
    if (!engine::Prefs::Current()) return;
    // Ok and Absent both release the key: in either case there is no unread text that a save could
    // destroy.
    if (status == LoadStatus::Unreadable) {
        UnreadableKeys::Hold(prefKey, error);
    } else {
        UnreadableKeys::Release(prefKey);
    }
}

void DataManager::LogUnreadable(std::string_view what, std::string_view error, std::string_view name) {
    // FromJson passes no name because its text does not come from a store, so the message cannot
    // say that a stored record was left as it is.
    if (name.empty()) {
        spdlog::error("DataManager: {} is unreadable: {}", what, error);
    } else {
        spdlog::error("DataManager: {} \"{}\" is unreadable and was left as it is: {}", what, name, error);
    }
}

void DataManager::SetPersistentDataPath(fs::path path) {
    PersistentDataPathOverride() = std::move(path);
}

fs::path DataManager::PersistentDataPath() {
    // Nothing is cached: the folder is worked out on each call, so a new override or another
    // preference store takes effect with the next file operation.
    if (!PersistentDataPathOverride().empty()) return PersistentDataPathOverride();
    if (engine::Prefs* prefs = engine::Prefs::Current(); prefs && !prefs->Path().empty()) {
        return prefs->Path().parent_path();
    }
    return engine::DefaultDataDir();
}

std::optional<fs::path> DataManager::GetFullPath(std::string_view dir) {
    if (!IsContained(dir)) {
        spdlog::error("DataManager: refusing folder \"{}\": it must be a relative name inside {}", dir,
                      saveDirectory);
        return std::nullopt;
    }
    fs::path path = PersistentDataPath() / saveDirectory;
    // Appending an empty path would only add a trailing separator, so an empty dir yields
    // DataCache itself. The folder need not exist; this only builds the path.
    if (!dir.empty()) path /= fs::path(dir);
    return path;
}

bool DataManager::DataExists(std::string_view baseDir, std::string_view fileName) {
    const auto path = FilePath(baseDir, fileName);
    return path && IsRegularFile(*path);
}

bool DataManager::SaveTextToDisk(std::string_view json, std::string_view baseDir, std::string_view fileName) {
    const auto path = FilePath(baseDir, fileName);
    if (!path || !CheckSavable(json, fileName)) return false;
    std::error_code ec;
    // The parent of the full path is created, not just baseDir, so subfolders inside fileName
    // exist as well. Folders already present are no error.
    fs::create_directories(path->parent_path(), ec);
    if (ec) {
        spdlog::error("DataManager: cannot create folder {}: {}", path->parent_path().string(), ec.message());
        return false;
    }
    std::string error;
    if (!ReplaceFileAtomically(*path, json, error)) {
        spdlog::error("DataManager: cannot write {}: {}", path->string(), error);
        return false;
    }
    return true;
}

DataManager::StoredText DataManager::ReadFileText(std::string_view baseDir, std::string_view fileName) {
    const auto path = FilePath(baseDir, fileName);
    // A refused name, a missing file and a path that is not a regular file all read as Absent;
    // only an existing file that cannot be read is Unreadable.
    if (!path || !IsRegularFile(*path)) return {};
    auto text = engine::text::Resources::ReadFile(*path);
    if (!text) {
        const std::string reason = "the file cannot be read";
        LogUnreadable("saved file", reason, path->string());
        return {LoadStatus::Unreadable, {}, reason};
    }
    return {LoadStatus::Ok, std::move(*text), {}};
}

std::optional<std::string> DataManager::ReadJsonToString(std::string_view directory,
                                                         std::string_view fileName) {
    StoredText stored = ReadFileText(directory, fileName);
    // Absent and Unreadable both become nullopt here, and the text is returned without being
    // parsed. Use LoadDataFromDisk where the difference matters.
    if (!stored.ok()) return std::nullopt;
    return std::move(stored.value);
}

bool DataManager::DeleteFile(std::string_view directory, std::string_view fileName) {
    const auto path = FilePath(directory, fileName);
    if (!path || !IsRegularFile(*path)) return false;
    std::error_code ec;
    const bool removed = fs::remove(*path, ec);
    if (ec) spdlog::error("DataManager: cannot delete {}: {}", path->string(), ec.message());
    return removed;
}

std::size_t DataManager::DeleteAllFilesInDir(std::string_view directory) {
    const auto folder = GetFullPath(directory);
    if (!folder) return 0;
    std::size_t removed = 0;
    std::error_code ec;
    // A missing folder sets ec in the constructor, so the loop does not run and the count is 0.
    // Errors on a single entry go to entryError, so one file that cannot be deleted does not end
    // the walk.
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        // A false result without an error means the file was already gone; it is neither counted
        // nor logged.
        if (fs::remove(it->path(), entryError)) {
            ++removed;
        } else if (entryError) {
            spdlog::error("DataManager: cannot delete {}: {}", it->path().string(), entryError.message());
        }
    }
    return removed;
}

std::vector<fs::path> DataManager::GetAllFilesContent(std::string_view directory) {
    std::error_code ec;
    // Creates only the store's top folder. A missing subfolder is not created: opening the
    // iterator on it fails and the list comes back empty.
    fs::create_directories(PersistentDataPath() / saveDirectory, ec);
    if (ec) spdlog::error("DataManager: cannot create the {} folder: {}", saveDirectory, ec.message());
    const auto folder = GetFullPath(directory);
    if (!folder) return {};

    // Each write time is read once and kept beside its path. Reading it inside the comparison
    // could give changing answers if a file were written during the sort, and std::sort needs a
    // consistent order.
    struct File {
        fs::file_time_type written;
        fs::path path;
    };
    std::vector<File> files;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        const auto written = it->last_write_time(entryError);
        // The file may vanish between listing and this query; it is then left out.
        if (entryError) continue;
        files.push_back({written, it->path()});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        // Names are unique within one folder, so the tie-break gives files with equal times a
        // fixed order.
        if (a.written != b.written) return a.written < b.written;
        return a.path.filename() < b.path.filename();
    });
    std::vector<fs::path> paths;
    paths.reserve(files.size());
    for (File& file : files) paths.push_back(std::move(file.path));
    return paths;
}

std::vector<std::string> DataManager::GetJsonStringsFromAllFiles(std::string_view directory) {
    std::vector<std::string> texts;
    for (const fs::path& path : GetAllFilesContent(directory)) {
        // extension() is the last suffix and the match is case-sensitive: ".json" and ".jsonl"
        // pass, ".JSON" does not.
        if (path.extension().string().find("json") == std::string::npos) continue;
        // Unreadable files are skipped, so the result can be shorter than GetAllFilesContent's
        // list and the positions need not match.
        if (auto text = engine::text::Resources::ReadFile(path)) {
            texts.push_back(std::move(*text));
        } else {
            spdlog::error("DataManager: cannot read {}", path.string());
        }
    }
    return texts;
}

std::string DataManager::Compressed(std::string_view text) {
    std::string error;
    const auto packed = Gzip::Compress(text, error);
    if (!packed) {
        spdlog::error("DataManager: Compressed failed: {}", error);
        // Even empty input compresses to a gzip header and trailer, so an empty result always
        // means failure.
        return {};
    }
    return Base64::Encode(*packed);
}

std::optional<std::string> DataManager::Decompressed(std::string_view text) {
    // Empty bytes are no gzip stream and would be reported as truncated, so empty text is answered
    // before decoding.
    if (text.empty()) return std::string();
    const auto packed = Base64::Decode(text);
    if (!packed) {
        spdlog::error("DataManager: Decompressed: the text is not valid Base64");
        return std::nullopt;
    }
    std::string error;
    auto bytes = Gzip::Decompress(*packed, kMaxDecompressedBytes, error);
    if (!bytes) {
        spdlog::error("DataManager: Decompressed: {}", error);
        return std::nullopt;
    }
    if (utf8::IsWellFormed(*bytes)) return bytes;
    std::string repaired;
    // The reserve is only a first guess: U+FFFD takes three bytes in UTF-8, so repaired text can
    // grow longer than the input.
    repaired.reserve(bytes->size());
    utf8::AppendRepaired(repaired, *bytes);
    return repaired;
}

std::string DataManager::ByteArrayToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        // The high half comes first: 0x3F gives "3" and then "F". StringToByteArray reads pairs in
        // the same order.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

std::vector<uint8_t> DataManager::StringToByteArray(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        spdlog::error("DataManager: StringToByteArray: odd number of hexadecimal digits ({})", hex.size());
        return {};
    }
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        // One bad digit discards the whole result, and the log names the first offending position.
        // Empty input also returns an empty vector, but without a log entry.
        if (high < 0 || low < 0) {
            spdlog::error("DataManager: StringToByteArray: not a hexadecimal digit at position {}",
                          high < 0 ? 2 * i : 2 * i + 1);
            return {};
        }
        // For "3F", high is 3 and low is 15, so 3 << 4 | 15 gives 63.
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

std::string DataManager::RemoveWhitespace(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    char32_t codePoint = 0;
    for (std::size_t i = 0; i < input.size();) {
        const std::size_t length = utf8::SequenceLength(input, i, codePoint);
        // Length 0 marks a byte that starts no valid sequence. It is copied and the scan moves on
        // by one byte, so damaged text neither stops the loop nor loses data.
        if (length == 0) {
            out.push_back(input[i++]);
            continue;
        }
        // Whole sequences are tested, so a multi-byte space such as U+3000 is dropped with all
        // three of its bytes.
        if (!utf8::IsWhiteSpace(codePoint)) out.append(input.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace tavrin
