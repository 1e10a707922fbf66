// Default behaviour of a scenario host.
#include "engine/script/scenario_host.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/prefs/prefs.h"

namespace engine::script {

// Supplies the answers a host gives when it overrides nothing: scenes load on whatever engine
// engine() returns at that moment, relaunches and screenshots are declined with a reason, and
// lines go to the standard streams.
bool ScenarioHost::LoadScene(const std::string& name, std::string& error) {
    return engine().LoadSceneNow(name, &error);
}

bool ScenarioHost::Relaunch(std::string& error) {
    error = "this run cannot relaunch the game";
    return false;
}

Prefs* ScenarioHost::prefs() {
    return Prefs::Current();
}

ScreenshotResult ScenarioHost::Screenshot(const std::filesystem::path&) {
    return {ScreenshotResult::Status::Skipped, "no renderer in headless runs"};
}

void ScenarioHost::Report(ScenarioMessage kind, std::string_view line) {
    std::FILE* out = kind == ScenarioMessage::Error ? stderr : stdout;
    // The length is passed explicitly because a string_view need not end in a zero byte.
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace engine::script
