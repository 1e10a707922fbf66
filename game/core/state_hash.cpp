// The game-state hash.
#include "game/core/state_hash.h"

#include <bit>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs.h"
#include "game/carry/pickup_base.h"
#include "game/characters/npc_base.h"
#include "game/core/tavrin_game_manager.h"
#include "game/persistence/data_manager.h"
#include "game/player/player_controller_base.h"
#include "game/player/player_health.h"
#include "game/poi/task_manager.h"
#include "game/progression/mission_manager.h"
#include "game/progression/player_profile.h"

namespace tavrin {

// The xor comes before the multiplication, as FNV-1a requires; the other order gives different
// hashes. The state runs on from call to call, so feeding "ab" equals feeding "a" and then "b",
// which is why the typed methods below fix their own boundaries.
void StateDigest::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash_ ^= p[i];
        // Unsigned arithmetic wraps modulo 2^64, which the algorithm counts on.
        hash_ *= 1099511628211ull;
    }
}

void StateDigest::Text(std::string_view text) {
    // With the length in front, "ab" then "c" differs from "a" then "bc", although the characters
    // are the same.
    Int(static_cast<int64_t>(text.size()));
    Bytes(text.data(), text.size());
}

void StateDigest::Int(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    unsigned char bytes[8];
    // The lowest byte goes first whatever the machine's byte order: 258 becomes 2, 1 and six
    // zeros.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    Bytes(bytes, sizeof bytes);
}

void StateDigest::Float(float value) {
    // Comparing bits is stricter than comparing values: 0.0 and -0.0 are equal as floats but hash
    // differently.
    Int(static_cast<int64_t>(std::bit_cast<uint32_t>(value)));
}

void StateDigest::Double(double value) {
    Int(static_cast<int64_t>(std::bit_cast<uint64_t>(value)));
}

std::string StateHash::Hex(uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the last digit backwards, four bits at a time; 0x2a puts 'a' at index 15 and '2'
    // at index 14, and the leading zeros stay.
    for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = kDigits[value & 0xf];
    return out;
}

std::string TextHash(std::string_view text) {
    StateDigest digest;
    digest.Bytes(text.data(), text.size());
    return StateHash::Hex(digest.value());
}

std::string StateHash::Hex() const {
    return Hex(value);
}

namespace {

void Placement(StateDigest& d, const engine::GameObject& object) {
    d.Text(object.name());
    d.Int(object.activeInHierarchy() ? 1 : 0);
    const engine::Vector3 p = object.transform().position();
    const engine::Quaternion q = object.transform().rotation();
    // No rounding: the smallest drift in a position or rotation changes the hash.
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) d.Float(f);
}

void HashStore(StateDigest& d, engine::Prefs* prefs) {
    // An empty part still gets a hash, the digest's starting value, and still enters the total.
    if (!prefs) return;
    for (const engine::PrefEntry& e : prefs->List()) {
        d.Text(e.key);
        d.Int(static_cast<int64_t>(e.kind));
        d.Text(e.text);
    }
}

void HashProfile(StateDigest& d) {
    PlayerProfile* profile = PlayerProfile::Instance();
    if (!profile) return;
    // The JSON text is hashed, so a change in how the record is written out changes the hash too.
    d.Text(DataManager::ToJson(profile->player));
    for (std::string_view key : {profile_keys::kCash, profile_keys::kSkulls, profile_keys::kGems})
        d.Int(profile->InventoryValue(key));
}

void HashPlayer(StateDigest& d) {
    TavrinGameManager* manager = TavrinGameManager::Instance();
    // pcBase is the walking hero or the ship, whichever is active.
    PlayerControllerBase* pc = manager ? manager->pcBase.Get() : nullptr;
    if (!pc) return;
    Placement(d, pc->gameObject());
    if (auto* health = pc->gameObject().GetComponent<PlayerHealth>()) d.Float(health->currentHealth);
}

void HashNpcs(StateDigest& d, engine::Engine& engine) {
    for (NPCBase* npc : engine.FindObjectsOfType<NPCBase>(true)) {
        Placement(d, npc->gameObject());
        d.Float(npc->health);
    }
}

void HashPickups(StateDigest& d, engine::Engine& engine) {
    for (PickupBase* pickup : engine.FindObjectsOfType<PickupBase>(true)) {
        Placement(d, pickup->gameObject());
        d.Int(static_cast<int64_t>(pickup->pickupCarryableType));
        d.Int(pickup->amountToGive);
        d.Int(pickup->isPickedUp ? 1 : 0);
    }
}

void HashTasks(StateDigest& d) {
    TaskManager* tasks = TaskManager::Instance();
    if (!tasks || !tasks->gameTasks) return;
    for (const auto& task : tasks->gameTasks->active) {
        if (!task) continue;
        d.Text(task->taskId);
        d.Int(task->isCompleted ? 1 : 0);
        d.Float(task->currentTaskTime);
        d.Float(task->timeToComplete);
        // A time that is not set and an empty one hash alike.
        d.Text(task->utcStartTime.value_or(""));
        d.Text(task->utcEndTime.value_or(""));
    }
    d.Text(DataManager::ToJson(tasks->gameTasks->activePersistent));
}

void HashQuests(StateDigest& d) {
    MissionManager* missions = MissionManager::Instance();
    if (!missions) return;
    d.Text(DataManager::ToJson(missions->activeQuests));
    d.Text(DataManager::ToJson(missions->gameMissions));
}

}  // namespace

StateHash ComputeStateHash(engine::Engine& engine, engine::Prefs* prefs) {
    // What the game keeps in memory goes to the store first, as when the application is sent away.
    engine.SetApplicationPaused(true);
    if (PlayerProfile* profile = PlayerProfile::Instance()) profile->SavePlayerProfile();

    StateHash result;
    StateDigest total;
    // Each part is hashed on its own, and the total runs over the part names and hashes in call
    // order. Adding, renaming or reordering a part therefore changes the total for the same game
    // state.
    auto part = [&](const char* name, auto&& fill) {
        StateDigest d;
        fill(d);
        result.parts.push_back({name, d.value()});
        total.Text(name);
        total.Int(static_cast<int64_t>(d.value()));
    };
    // The store has to be read after the pause and the profile save above, or it would miss what
    // they write.
    part("store", [&](StateDigest& d) { HashStore(d, prefs); });
    part("profile", [&](StateDigest& d) { HashProfile(d); });
    part("player", [&](StateDigest& d) { HashPlayer(d); });
    part("npcs", [&](StateDigest& d) { HashNpcs(d, engine); });
    part("pickups", [&](StateDigest& d) { HashPickups(d, engine); });
    part("tasks", [&](StateDigest& d) { HashTasks(d); });
    part("quests", [&](StateDigest& d) { HashQuests(d); });
    part("scene", [&](StateDigest& d) { d.Text(engine.activeScene().name()); });
    result.value = total.value();
    return result;
}

}  // namespace tavrin
