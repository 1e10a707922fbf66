// The shipped demo scene, loaded from the repository's assets and run for five seconds headless.
#include <cmath>

#include "engine/graphics/camera.h"
#include "engine/nav/nav_agent.h"
#include "engine/scene/demo_components.h"
#include "engine/text/log.h"
#include "engine/ui/ui_components.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {

TEST(EngineDemo, LoadsCleanlyAndRunsFiveSecondsHeadless) {
    scene_test::RegisterTestComponents();
    engine::ui::RegisterUiComponents();
    engine::Engine engine;
    engine.SetSceneLoader(std::make_shared<engine::JsonSceneLoader>(tavrin::test::SourceDir() / "assets"));
    engine::text::LogCapture log;
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("EngineDemo", &error)) << error;
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("skipped"), std::string::npos) << line;
        EXPECT_EQ(line.find("ignored"), std::string::npos) << line;
        EXPECT_EQ(line.find("left"), std::string::npos) << line;
    }
    engine::Scene& scene = engine.activeScene();
    ASSERT_NE(scene.Find("Ground"), nullptr);
    auto* spawner = scene.Find("CrateSpawner")->GetComponent<engine::TemplateSpawner>();
    ASSERT_NE(spawner, nullptr);
    engine::GameObject* crates = scene.Find("Crates");
    ASSERT_NE(crates, nullptr);
    engine::GameObject* top = scene.Find("Spinners/SlowTop");
    ASSERT_NE(top, nullptr);
    const float bobberStart = scene.Find("Spinners/Float")->transform().localPosition().y;

    // Bobbing stays within its amplitude, and crates never exceed the spawner's limit.
    float lowest = bobberStart, highest = bobberStart;
    size_t mostCrates = 0;
    for (int frame = 0; frame < 300; ++frame) {
        engine.RunFrames(1);
        const float y = scene.Find("Spinners/Float")->transform().localPosition().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        mostCrates = std::max(mostCrates, crates->children().size());
    }
    EXPECT_NEAR(engine.time().time, 5.0, 1e-3);
    EXPECT_NEAR(highest - bobberStart, 0.75f, 0.01f);
    EXPECT_NEAR(bobberStart - lowest, 0.75f, 0.01f);
    EXPECT_LE(mostCrates, 4u);
    EXPECT_GE(mostCrates, 3u);
    // One crate every half second, each living two: about ten made, and the container holds the living.
    EXPECT_GE(spawner->spawnedCount(), 8);
    EXPECT_LE(spawner->spawnedCount(), 10);
    EXPECT_EQ(crates->children().size(), spawner->aliveCount());
    for (engine::GameObject* crate : crates->children()) {
        EXPECT_EQ(crate->tag(), "Crate");
        EXPECT_NE(crate->FindChild("Lid"), nullptr);
    }
    // 90 degrees a second for five seconds about Y: a quarter turn past one full turn.
    EXPECT_NEAR(top->transform().localEulerAngles().y, 90.0f, 0.5f);
    // The placed crate's override makes its lid turn at 180 degrees a second (the template says 45).
    EXPECT_NEAR(scene.Find("PlacedCrate/Lid")->transform().localEulerAngles().y, 180.0f, 0.5f);
    EXPECT_EQ(scene.Find("PlacedCrate")->tag(), "Crate");
    // The window demo's parts: a main camera, and agents standing on the navmesh built at load.
    EXPECT_NE(engine::Camera::Main(engine), nullptr);
    const auto agents = scene.FindObjectsOfType<engine::NavAgent>();
    EXPECT_EQ(agents.size(), 3u);
    for (const engine::NavAgent* agent : agents) EXPECT_TRUE(agent->isOnNavMesh()) << agent->gameObject().name();
}

}  // namespace
