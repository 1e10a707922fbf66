// The held keys of the current store.
#include "game/persistence/unreadable_keys.h"

#include <algorithm>
#include <filesystem>

#include <spdlog/spdlog.h>

#include "engine/prefs/prefs.h"

namespace tavrin {
namespace {

struct HeldKey {
    std::string key;
    bool refusalLogged = false;
};

struct HeldSet {
    // The store the keys belong to; compared by address and file, so a store opened later at the same
    // address for another folder does not inherit them.
    const engine::Prefs* store = nullptr;
    std::filesystem::path file;
    std::vector<HeldKey> keys;
};

HeldSet& Set() {
    static HeldSet set;
    return set;
}

// The set, emptied first when the current store is not the one its keys were held in.
HeldSet& Current() {
    HeldSet& set = Set();
    const engine::Prefs* store = engine::Prefs::Current();
    const std::filesystem::path file = store ? store->Path() : std::filesystem::path();
    if (set.store != store || set.file != file) {
        set.keys.clear();
        set.store = store;
        set.file = file;
    }
    return set;
}

HeldKey* Find(HeldSet& set, std::string_view key) {
    const auto it =
        std::find_if(set.keys.begin(), set.keys.end(), [&](const HeldKey& k) { return k.key == key; });
    return it == set.keys.end() ? nullptr : &*it;
}

}  // namespace

void UnreadableKeys::Hold(std::string_view key, std::string_view reason) {
    HeldSet& set = Current();
    if (Find(set, key)) return;
    set.keys.push_back({std::string(key), false});
    spdlog::error(
        "Stored value \"{}\" could not be read ({}). It is kept exactly as it is: this session plays on "
        "defaults for it and does not save over it.",
        key, reason);
}

void UnreadableKeys::Release(std::string_view key) {
    HeldSet& set = Current();
    std::erase_if(set.keys, [&](const HeldKey& k) { return k.key == key; });
}

bool UnreadableKeys::IsHeld(std::string_view key) {
    HeldSet& set = Current();
    return Find(set, key) != nullptr;
}

std::vector<std::string> UnreadableKeys::Held() {
    std::vector<std::string> keys;
    for (const HeldKey& k : Current().keys) keys.push_back(k.key);
    return keys;
}

bool UnreadableKeys::RefuseSave(std::string_view key) {
    HeldSet& set = Current();
    HeldKey* held = Find(set, key);
    if (!held) return false;
    if (!held->refusalLogged) {
        held->refusalLogged = true;
        spdlog::warn(
            "\"{}\" is not saved in this session: its stored value could not be read and is kept as it is",
            key);
    }
    return true;
}

void UnreadableKeys::ReleaseAll() {
    Current().keys.clear();
}

}  // namespace tavrin
