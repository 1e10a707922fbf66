// Fuzz target: the backend's remote-configuration text -> BackendRemoteConfig, then the way back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzing/fuzz_support.h"
#include "game/persistence/data_manager.h"
#include "game/services/backend_remote_config.h"

// Each input is parsed once. Refused text must count as absent or carry an error message; accepted
// text is saved, parsed again and saved once more, and the two saved texts must be equal.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavrin::fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using tavrin::BackendRemoteConfig;
    const tavrin::LoadResult<BackendRemoteConfig> parsed =
        BackendRemoteConfig::Parse(tavrin::fuzz::AsText(data, size));
    if (!parsed.ok()) {
        FUZZ_CHECK(parsed.absent() || !parsed.error.empty());
        // Refusal must leave the value equal to a default-constructed configuration, so no
        // half-read setting can reach the caller.
        FUZZ_CHECK(parsed.value == BackendRemoteConfig{});
        return 0;
    }
    const std::string saved = tavrin::DataManager::ToBackendJson(parsed.value);
    FUZZ_CHECK(!saved.empty());
    const tavrin::LoadResult<BackendRemoteConfig> again = BackendRemoteConfig::Parse(saved);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(tavrin::DataManager::ToBackendJson(again.value) == saved);
    return 0;
}
