// Reading the remote-configuration record.
#include "game/services/backend_remote_config.h"

#include "game/persistence/data_manager.h"

namespace tavrin {

LoadResult<BackendRemoteConfig> BackendRemoteConfig::Parse(std::string_view text) {
    return DataManager::FromJson<BackendRemoteConfig>(text);
}

}  // namespace tavrin
