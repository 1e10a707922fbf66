// The kill switches: a frame counter posted to each engine, and a thin SQLite file layer that counts the
// store's file writes and dies halfway through the chosen one.
#include "app/kill_switch.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"
#include "game/core/state_hash.h"

namespace tavrin {
namespace {

// Set by ArmKillSwitch and read later by the write layer and the frame counter. The defaults leave
// both kills off.
KillSwitchOptions gOptions;
// Shared by the engines of the process, so a relaunch does not restart the count: with killAtFrame
// 100 and 60 frames run on the first engine, the kill comes at the second engine's 40th frame.
int64_t gFrames = 0;
int64_t gWrites = 0;

// SIGKILL runs no exit handlers, so text still in the stdio buffers would be lost. Flushing first
// keeps the lines printed before the kill.
[[noreturn]] void KillNow() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::kill(::getpid(), SIGKILL);
    _exit(137);  // not reached
}

// ---- A file layer over the default one that forwards everything and counts writes ----

sqlite3_vfs* gReal = nullptr;
// SQLite keeps the address of a registered layer, and open files point at the method table, so
// both have static storage and outlive the connections.
sqlite3_vfs gVfs;
sqlite3_io_methods gMethods;

struct CountedFile {
    // Must stay the first member: SQLite passes back a pointer to this base, and Real() casts it
    // to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;  // the default layer's file, allocated right after this struct
};

sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<CountedFile*>(file)->real;
}

// SQLite owns the memory block holding both file objects, so there is nothing to free here.
int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}
int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    // Files opened with this method table share one counter, so journal writes count along with
    // database pages. With killAtWrite 3, two writes pass whole and the third is torn: of 4096
    // bytes, 2048 are written.
    if (gOptions.killAtWrite > 0 && ++gWrites >= gOptions.killAtWrite) {
        // A torn write: the first half reaches the file, then the process is gone.
        Real(f)->pMethods->xWrite(Real(f), data, amount / 2, offset);
        KillNow();
    }
    return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int Sync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// The write-ahead log's index lives in shared memory and is changed there directly, so those
// changes do not pass through Write and are not counted.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* data) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, data);
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* counted = reinterpret_cast<CountedFile*>(file);
    // Points just past this struct, into the extra room that szOsFile asks SQLite to allocate.
    // With 8-byte pointers the struct takes 16 bytes and the default layer's file begins at byte
    // 16.
    counted->real = reinterpret_cast<sqlite3_file*>(counted + 1);
    // SQLite calls xClose on a file whose methods are set, even when its open failed. Starting
    // from null and then following the default layer's own pMethods, not the result code, keeps
    // that rule.
    counted->base.pMethods = nullptr;
    const int rc = gReal->xOpen(gReal, name, counted->real, flags, outFlags);
    // The shared-memory calls are forwarded only for files that have them (version 2 and up).
    if (counted->real->pMethods) {
        if (counted->real->pMethods->iVersion < 3) {
            counted->base.pMethods = counted->real->pMethods;  // not counted; the unix layer has version 3
        } else {
            counted->base.pMethods = &gMethods;
        }
    }
    return rc;
}

void InstallCountingLayer() {
    gReal = sqlite3_vfs_find(nullptr);
    if (!gReal) return;
    // The copy inherits the default layer's remaining calls, such as delete and path lookup,
    // together with the pAppData they rely on. What differs is set below.
    gVfs = *gReal;
    gVfs.zName = "tavrin-kill-switch";
    gVfs.szOsFile = static_cast<int>(sizeof(CountedFile)) + gReal->szOsFile;
    gVfs.xOpen = Open;
    gVfs.pNext = nullptr;
    // The fields are filled by position, so the order must follow SQLite's struct. Version 3 tells
    // SQLite that the shared-memory and fetch calls are present.
    gMethods = sqlite3_io_methods{3,
                                  Close,
                                  Read,
                                  Write,
                                  Truncate,
                                  Sync,
                                  FileSize,
                                  Lock,
                                  Unlock,
                                  CheckReservedLock,
                                  FileControl,
                                  SectorSize,
                                  DeviceCharacteristics,
                                  ShmMap,
                                  ShmLock,
                                  ShmBarrier,
                                  ShmUnmap,
                                  Fetch,
                                  Unfetch};
    // The 1 makes this the default layer, so a database opened later without naming a layer goes
    // through it. One that is already open keeps its old layer.
    sqlite3_vfs_register(&gVfs, 1);
}

// ---- Save lines ----

const char* KindWord(const engine::PrefWrite& write) {
    // Tested before the kind, so a deletion is reported as one whatever kind the entry carries.
    if (write.deleted) return "deleted";
    switch (write.kind) {
        case engine::PrefKind::Int:
            return "int";
        case engine::PrefKind::Float:
            return "float";
        case engine::PrefKind::String:
            break;
    }
    return "text";
}

void LogSave(const engine::PrefWrite& write) {
    // The value appears only as its hash, so spaces or line breaks in it cannot upset the line's
    // format.
    const std::string hash = TextHash(write.text);
    std::printf("%s%s %s %s %.*s\n", kSaveLinePrefix.data(),
                write.phase == engine::PrefWrite::Phase::Begun ? "begun" : "committed", KindWord(write),
                hash.c_str(), static_cast<int>(write.key.size()), write.key.data());
    std::fflush(stdout);
}

// Runs at the start of every frame of its engine and posts itself again for the next one.
void CountFrame(engine::Engine* engine) {
    // Counting comes before the test, so killAtFrame 1 dies at the first counted frame.
    if (++gFrames >= gOptions.killAtFrame) KillNow();
    engine->Post([engine] { CountFrame(engine); });
}

}  // namespace

void ArmKillSwitch(const KillSwitchOptions& options) {
    gOptions = options;
    if (options.killAtWrite > 0) InstallCountingLayer();
    if (options.logSaves) engine::Prefs::SetWriteObserver(LogSave);
}

void WatchFrames(engine::Engine& engine) {
    if (gOptions.killAtFrame <= 0) return;
    engine::Engine* e = &engine;
    // Starts the chain for this one engine. GameSession::CreateEngine calls this for each engine
    // it builds, which keeps the count going after a relaunch.
    engine.Post([e] { CountFrame(e); });
}

}  // namespace tavrin
