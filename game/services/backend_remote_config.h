// The backend's remote-configuration record: the interstitial switch and a level table that replaces the
// CSV one while remote configuration is in use. Received as JSON text (the backend's title data).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "game/persistence/load_result.h"
#include "game/progression/player_level.h"

namespace tavrin {

struct RemoteConfigSettings {
    bool useInterstitials = false;

    void Fields(engine::FieldVisitor& v) { v("useInterstitials", useInterstitials); }
    bool operator==(const RemoteConfigSettings&) const = default;
};

// A new record has no generalSettings and an empty levelData. The level rows are those of the player
// profile's level table, with the CSV column names as member names.
struct BackendRemoteConfig {
    std::optional<RemoteConfigSettings> generalSettings;
    std::vector<PlayerLevel> levelData;

    void Fields(engine::FieldVisitor& v) {
        v("generalSettings", generalSettings);
        v("levelData", levelData);
    }
    bool operator==(const BackendRemoteConfig&) const = default;

    // The record of a title-data text: Absent for empty text or null, Unreadable (logged, with the
    // reason) for text that is not such a record; never throws.
    static LoadResult<BackendRemoteConfig> Parse(std::string_view text);
};

}  // namespace tavrin
