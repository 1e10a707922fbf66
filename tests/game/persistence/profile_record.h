// A player record shaped like the saved profile, for the persistence tests and benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/fields.h"

namespace tavrin::test {

// Supplies a nested player record, a filled example of it and the exact JSON that example must
// produce. Each record's Fields method gives the visitor its keys and member references in saved
// order, so the strings there, not the C++ names, define the format. Equality goes by content,
// also through the shared pointers, so two players built separately can compare equal. A new
// member has to be added to Fields and, in Player, to the handwritten comparison, and the expected
// JSON has to follow.
enum class Area : int32_t { Area1 = 0, Area2 = 1, Area3 = 2, OpenSeaWater = 3, Port = 4 };

// The texts are optional so that a null and an empty string stay different values, both in the
// JSON and in the comparison.
struct AttributeData {
    std::optional<std::string> key;
    std::optional<std::string> value;
    std::optional<std::string> name;

    void Fields(engine::FieldVisitor& v) {
        v("key", key);
        v("value", value);
        v("name", name);
    }
    bool operator==(const AttributeData&) const = default;
};

// Wraps the list in an object of its own, so the JSON has one more level: "inventory" holds
// "items", which holds the array.
struct PlayerInventory {
    std::vector<AttributeData> items;

    void Fields(engine::FieldVisitor& v) { v("items", items); }
    bool operator==(const PlayerInventory&) const = default;
};

struct PlayerAtrributes {
    std::vector<AttributeData> values;

    void Fields(engine::FieldVisitor& v) { v("values", values); }
    bool operator==(const PlayerAtrributes&) const = default;
};

struct AlliesData {
    std::optional<std::string> allyNpcId;
    std::optional<std::string> uniqueAllyId;
    // Compared exactly by the defaulted operator, so a value must survive writing and reading bit
    // for bit to count as equal, apart from the sign of zero.
    float hp = 0;

    void Fields(engine::FieldVisitor& v) {
        v("allyNpcId", allyNpcId);
        v("uniqueAllyId", uniqueAllyId);
        v("hp", hp);
    }
    bool operator==(const AlliesData&) const = default;
};

// The same key appears at two levels, so an empty record inside a player reads
// {"allies":{"allies":[]}}.
struct Allies {
    std::vector<AlliesData> allies;

    void Fields(engine::FieldVisitor& v) { v("allies", allies); }
    bool operator==(const Allies&) const = default;
};

struct GameSettings {
    bool isHapticOn = true;
    bool isMusicOn = true;
    bool isSFX = true;

    void Fields(engine::FieldVisitor& v) {
        v("isHapticOn", isHapticOn);
        v("isMusicOn", isMusicOn);
        v("isSFX", isSFX);
    }
    bool operator==(const GameSettings&) const = default;
};

// Both empty, or both set and equal.
template <class T>
bool SameRecord(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    // Comparing the pointers themselves would compare addresses, and two separately built records
    // would never match. The conditional dereferences only when both are set; if just one is set,
    // the second branch gives false.
    return a && b ? *a == *b : !a && !b;
}

// A new player has no nested records at all: the four shared pointers start empty, which is not
// the same as pointing to records with empty lists.
struct Player {
    std::optional<std::string> playerId;
    std::optional<std::string> playerName;
    int32_t playerLevel = 0;
    int32_t playerExp = 0;
    bool hasUsedPowerModeRvFree = false;
    std::shared_ptr<PlayerInventory> inventory;
    std::shared_ptr<PlayerAtrributes> attributes;
    Area lastVisitedArea = Area::Area1;
    std::shared_ptr<Allies> allies;
    std::optional<std::string> activeHumanSkin = "default";
    std::optional<std::string> activeShipSkin = "defaultShip";
    std::shared_ptr<GameSettings> gameSettings;

    // The order of these calls must match kExampleProfileJson, which is compared as one string.
    void Fields(engine::FieldVisitor& v) {
        v("playerId", playerId);
        v("playerName", playerName);
        v("playerLevel", playerLevel);
        v("playerExp", playerExp);
        v("hasUsedPowerModeRvFree", hasUsedPowerModeRvFree);
        v("inventory", inventory);
        v("attributes", attributes);
        v("lastVisitedArea", lastVisitedArea);
        v("allies", allies);
        v("activeHumanSkin", activeHumanSkin);
        v("activeShipSkin", activeShipSkin);
        v("gameSettings", gameSettings);
    }

    // Written by hand because a defaulted operator would compare the shared pointers by address. A
    // member missing from this list would differ without any test noticing through equality.
    bool operator==(const Player& o) const {
        return playerId == o.playerId && playerName == o.playerName && playerLevel == o.playerLevel &&
               playerExp == o.playerExp && hasUsedPowerModeRvFree == o.hasUsedPowerModeRvFree &&
               SameRecord(inventory, o.inventory) && SameRecord(attributes, o.attributes) &&
               lastVisitedArea == o.lastVisitedArea && SameRecord(allies, o.allies) &&
               activeHumanSkin == o.activeHumanSkin && activeShipSkin == o.activeShipSkin &&
               SameRecord(gameSettings, o.gameSettings);
    }
};

// Leaves the name null, which is why the example's entries end in "name":null.
inline AttributeData Entry(std::string key, std::string value) {
    return {std::move(key), std::move(value), std::nullopt};
}

// The profile of the save-format example: level 3, 250 experience, 1250 cash, one statistic.
inline Player ExampleProfile() {
    Player p;
    p.playerLevel = 3;
    p.playerExp = 250;
    p.inventory = std::make_shared<PlayerInventory>();
    p.inventory->items.push_back(Entry("cash", "1250"));
    p.attributes = std::make_shared<PlayerAtrributes>();
    p.attributes->values.push_back(Entry("stat_totalKills", "12"));
    // Written as its underlying number, so Area2 appears as 1 in the JSON.
    p.lastVisitedArea = Area::Area2;
    // An existing record with an empty list, so the output has an object here and not null.
    p.allies = std::make_shared<Allies>();
    p.gameSettings = std::make_shared<GameSettings>();
    return p;
}

// The adjacent raw strings join into one line with no spaces between tokens. It must change
// together with ExampleProfile and the Fields methods above.
inline constexpr const char* kExampleProfileJson =
    R"({"playerId":null,"playerName":null,"playerLevel":3,"playerExp":250,"hasUsedPowerModeRvFree":false,)"
    R"("inventory":{"items":[{"key":"cash","value":"1250","name":null}]},)"
    R"("attributes":{"values":[{"key":"stat_totalKills","value":"12","name":null}]},)"
    R"("lastVisitedArea":1,"allies":{"allies":[]},"activeHumanSkin":"default","activeShipSkin":"defaultShip",)"
    R"("gameSettings":{"isHapticOn":true,"isMusicOn":true,"isSFX":true}})";

}  // namespace tavrin::test
