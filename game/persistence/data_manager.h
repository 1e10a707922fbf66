// Saving and loading of the game's records as JSON text: stored preferences, a file store and text helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/fields.h"
#include "game/persistence/json_reader.h"
#include "game/persistence/json_writer.h"
#include "game/persistence/load_result.h"

namespace tavrin {

// Every failure is logged and returned (false, Absent/Unreadable, nullopt or empty); nothing throws.
// A load never writes: a stored text that fails to parse stays exactly as it was, so a broken save is
// never mistaken for a first start and replaced by a fresh record.
//
// The save format is JsonWriter's (see there for float text) read back by JsonReader (see there for
// what is accepted). Round trips are exact: null texts stay null and "" stays "", floats keep their
// bits, null nested records stay null. The one loss: a list member stored as null reads as an empty
// list and is saved again as []. Date-time members are ISO-8601 UTC text (saved_time.h).
class DataManager {
  public:
    static constexpr std::string_view saveDirectory = "DataCache";
    // Limit on what Decompressed may produce, against gzip bombs.
    static constexpr std::size_t kMaxDecompressedBytes = 16u << 20;

    // ---- JSON text (one writer and one reader for every record) ----
    // The three writers differ only in name. Empty text (logged) for a record nested deeper than a
    // load accepts (JsonReader::kMaxDepth); the savers refuse empty text.
    static std::string WriteJson(engine::FieldRef value) { return JsonWriter::Write(value); }
    template <class T>
    static std::string ToJson(const T& data) {
        return WriteJson(engine::MakeFieldRef(const_cast<T&>(data)));
    }
    template <class T>
    static std::string ListToJson(const std::vector<T>& list) {
        return ToJson(list);
    }
    template <class T>
    static std::string ToBackendJson(const T& data) {
        return ToJson(data);
    }
    // Empty text (or a top-level null) is Absent; text that does not fit T is Unreadable (logged).
    template <class T>
    static LoadResult<T> FromJson(std::string_view json) {
        LoadResult<T> result = Parse<T>(json);
        if (result.unreadable()) LogUnreadable("JSON text", result.error);
        return result;
    }
    template <class T>
    static LoadResult<std::vector<T>> JsonToList(std::string_view json) {
        return FromJson<std::vector<T>>(json);
    }

    // ---- Stored preferences (engine::Prefs::Current()) ----
    template <class T>
    static bool SaveData(const T& data, std::string_view prefKey) {
        return SaveDataToPrefs(data, prefKey);
    }
    template <class T>
    static LoadResult<T> LoadData(std::string_view prefKey) {
        return LoadDataFromPrefs<T>(prefKey);
    }
    // False (logged) when no store is open, the store refuses the write, or the text is empty (the
    // writer refused the record) or too large for the reader to take back; the stored text is then
    // left as it was.
    template <class T>
    static bool SaveDataToPrefs(const T& data, std::string_view prefKey) {
        return SaveTextToPrefs(ToJson(data), prefKey);
    }
    // Absent when the key does not exist. Unreadable (logged with the key and the reason) when the
    // text does not parse as T, the key holds a number, or no store is open (a missing store must
    // never look like a first start).
    //
    // An unreadable key is held (UnreadableKeys): every later save of it is refused until a read of it
    // succeeds or finds it absent, so the game never writes over what it could not read.
    template <class T>
    static LoadResult<T> LoadDataFromPrefs(std::string_view prefKey) {
        LoadResult<T> result = Load<T>(ReadPrefsText(prefKey), "stored record", prefKey);
        NoteStoredRead(prefKey, result.status, result.error);
        return result;
    }
    // Also false (logged once) while the key is held as unreadable.
    static bool SaveTextToPrefs(std::string_view json, std::string_view prefKey);

    // ---- File store under <persistent data path>/DataCache ----
    // The persistent-data folder: the one set here (tests; an empty path clears it), else the folder of
    // the current preference store's file (so --data-dir moves both), else engine::DefaultDataDir().
    static void SetPersistentDataPath(std::filesystem::path path);
    static std::filesystem::path PersistentDataPath();
    // <persistent>/DataCache/<dir>; nullopt (logged) when dir is absolute or steps out with "..".
    static std::optional<std::filesystem::path> GetFullPath(std::string_view dir);
    static bool DataExists(std::string_view baseDir, std::string_view fileName);
    // Creates the folder if needed and replaces the file atomically (temp file, fsync, rename). False
    // (logged) for an unsafe name, empty text, or a failed write, leaving the old file as it was.
    template <class T>
    static bool SaveDataToDisk(const T& data, std::string_view baseDir, std::string_view fileName) {
        return SaveTextToDisk(ToJson(data), baseDir, fileName);
    }
    static bool SaveTextToDisk(std::string_view json, std::string_view baseDir, std::string_view fileName);
    // Absent when the file (or a safe path to it) does not exist.
    template <class T>
    static LoadResult<T> LoadDataFromDisk(std::string_view baseDir, std::string_view fileName) {
        return Load<T>(ReadFileText(baseDir, fileName), "saved file", fileName);
    }
    static std::optional<std::string> ReadJsonToString(std::string_view directory, std::string_view fileName);
    // True when a file was deleted; a missing file does nothing.
    static bool DeleteFile(std::string_view directory, std::string_view fileName);
    // Deletes the regular files directly inside the folder; returns how many.
    static std::size_t DeleteAllFilesInDir(std::string_view directory);
    // Creates the DataCache folder if missing; the folder's regular files, oldest last write first,
    // ties by name (creation time is not portable).
    static std::vector<std::filesystem::path> GetAllFilesContent(std::string_view directory);
    // The texts of those files whose extension contains "json", in the same order.
    static std::vector<std::string> GetJsonStringsFromAllFiles(std::string_view directory);

    // ---- Text conversions ----
    // Base64 of the gzip compression of the text's bytes.
    static std::string Compressed(std::string_view text);
    // The inverse; empty text gives empty text. Nullopt (logged) for bad Base64, bad or truncated
    // gzip, or output above kMaxDecompressedBytes; bytes that are not UTF-8 become U+FFFD.
    static std::optional<std::string> Decompressed(std::string_view text);
    // Two upper-case hexadecimal digits per byte.
    static std::string ByteArrayToHex(std::span<const uint8_t> bytes);
    // One byte per pair of digits (either case); empty (logged) for odd length or a non-hex digit.
    static std::vector<uint8_t> StringToByteArray(std::string_view hex);
    // Removes every code point with the Unicode White_Space property; other bytes are kept as they are.
    static std::string RemoveWhitespace(std::string_view input);

  private:
    // Text read from a store: Absent, Ok with the text, or Unreadable with the reason.
    using StoredText = LoadResult<std::string>;

    static StoredText ReadPrefsText(std::string_view prefKey);
    static StoredText ReadFileText(std::string_view baseDir, std::string_view fileName);
    static void LogUnreadable(std::string_view what, std::string_view error, std::string_view name = {});
    // Holds the key after an unreadable read of an open store, releases it otherwise.
    static void NoteStoredRead(std::string_view prefKey, LoadStatus status, std::string_view error);

    template <class T>
    static LoadResult<T> Parse(std::string_view json) {
        LoadResult<T> result;
        T fresh{};
        JsonReadOutcome outcome = JsonReader::Read(json, engine::MakeFieldRef(fresh));
        result.status = outcome.status;
        if (outcome.status == LoadStatus::Ok) {
            result.value = std::move(fresh);
        } else {
            result.error = std::move(outcome.error);
        }
        return result;
    }

    template <class T>
    static LoadResult<T> Load(StoredText stored, std::string_view what, std::string_view name) {
        if (!stored.ok()) return {stored.status, T{}, std::move(stored.error)};
        LoadResult<T> result = Parse<T>(stored.value);
        if (result.unreadable()) LogUnreadable(what, result.error, name);
        return result;
    }
};

}  // namespace tavrin
