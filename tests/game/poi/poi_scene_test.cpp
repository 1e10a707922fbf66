// A station described in scene JSON, as designers write them: every reference and the task templates
// are read through the field lists, and the start hook restores the saved deposit.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/component_registry.h"
#include "engine/scene/json_scene_loader.h"
#include "tests/game/poi/poi_fixture.h"
#include "tests/support/fixture_support.h"

namespace tavrin::test {
namespace {

// One station is written out as scene JSON and built by the scene loader, so the tests cover the
// field names, paths and enum numbers that hand-written scenes depend on. Load() builds the text
// in a new engine, and the tests compare the station's references with what scene.Find returns for
// the same paths. Stepping the clock then runs the start hook, which reads the saved deposit and
// sets the locked or unlocked look. A saved deposit therefore has to be in the preferences before
// the scene starts.
constexpr const char* kStationScene = R"({
  "name": "Island",
  "objects": [
    {"name": "Game", "components": [
      {"type": "TimeManager"}, {"type": "TaskManager"},
      {"type": "TavrinGameManager", "fields": {"activeArea": 2}}]},
    {"name": "Exchange", "position": [5, 0, 5], "components": [
      {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 2, 4]}},
      {"type": "PoiBase", "fields": {
        "uniquePoiId": "Exchange", "poiType": 2, "isUnlockableByCash": true, "isLocked": true,
        "depositToUnlock": 120, "eachX": 0.2, "timeToStartDeductingCash": 0.5, "poiDisplayName": "Exchange",
        "unlockableBuilding": "Exchange/Building", "objectToDisable": "Exchange/Ruins",
        "poiCanvas": "Exchange/Canvas", "poiVisuals": "Exchange:PoiVisuals",
        "materialsToChangeToGrayscaleUnlock": ["Exchange/Building/Roof"],
        "templateGameTaskForPoi": {"taskId": "exchange", "type": 0, "autoComplete": true, "timeToComplete": 1.5,
                                   "callbackObjectOnCompletion": "Exchange",
                                   "callbackMethodOnCompletion": "OnCompleteTask"},
        "cooldownGameTask": {"taskId": "exchangeCooldown", "timeToComplete": 60,
                             "callbackMethodOnCompletion": "OnCooldownFinished"}}},
      {"type": "PoiVisuals", "fields": {"arrowObject": "Exchange/Arrow",
        "isUnlockedParticleSystems": ["Exchange/Sparkles"], "isLockedParticleSystems": ["Exchange/Smoke"]}}],
     "children": [
      {"name": "Arrow"},
      {"name": "Sparkles", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]},
      {"name": "Smoke", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false}}]},
      {"name": "Building", "active": false, "children": [
        {"name": "Roof", "components": [{"type": "MeshRenderer"}]}]},
      {"name": "Ruins"},
      {"name": "Canvas", "components": [
        {"type": "CanvasGroup"},
        {"type": "PoiCanvas", "fields": {"canvasGroup": "Exchange/Canvas", "poiImage": "Exchange/Canvas/Top/Icon",
          "fillingImage": "Exchange/Canvas/Top/Fill", "poiNameText": "Exchange/Canvas/Top/Name",
          "topPart": "Exchange/Canvas/Top", "floorPart": "Exchange/Canvas/Floor",
          "floorText": "Exchange/Canvas/Floor/Price", "cooldownTimeText": "Exchange/Canvas/Top/Cooldown"}}],
       "children": [
        {"name": "Top", "children": [
          {"name": "Icon", "components": [{"type": "Image"}]},
          {"name": "Fill", "components": [{"type": "Image", "fields": {"fillMethod": 2, "fillAmount": 1}}]},
          {"name": "Name", "components": [{"type": "Text"}]},
          {"name": "Cooldown", "components": [{"type": "Text"}]}]},
        {"name": "Floor", "children": [
          {"name": "Price", "components": [{"type": "Text"}]}]}]}]}
  ]})";

// Load() goes past the fixture's Launch, so the tests here reach objects by scene path and not
// through stations_.
class PoiSceneTest : public PoiTest {
  protected:
    // The loader meets components as "type" names in the text, so their classes have to be
    // registered before Load() runs. The game manager is registered separately from the station
    // components.
    void SetUp() override {
        PoiTest::SetUp();
        RegisterStationSceneComponents();
        engine::ComponentRegistry::Global().Register<TavrinGameManager>();
    }
    // Returns the station inside the engine's active scene, or null if the text didn't build. The
    // pointer is good until the next Load(), which destroys that engine, and callers assert on it
    // before use.
    PoiBase* Load() {
        // The old engine is destroyed before the new one is constructed. Assigning make_unique
        // directly would have both alive for a moment.
        engine_.reset();
        engine_ = std::make_unique<engine::Engine>();
        engine::JsonSceneLoader loader;
        engine::Scene& scene = engine_->ResetActiveScene("Island");
        // The result is kept because it is used twice: to report the loader's message and to stop
        // before looking up an object that may not exist.
        const ::testing::AssertionResult built = BuildSceneText(scene, loader, "Island", kStationScene);
        EXPECT_TRUE(built);
        if (!built) return nullptr;
        return scene.Find("Exchange")->GetComponent<PoiBase>();
    }
};

TEST_F(PoiSceneTest, FieldsAndReferencesLoadFromSceneJson) {
    PoiBase* poi = Load();
    ASSERT_TRUE(poi);
    engine::Scene& scene = engine_->activeScene();
    EXPECT_EQ(poi->uniquePoiId, "Exchange");
    // The scene stores the enum as the number 2, so reordering the enumerators would change what
    // existing scenes mean.
    EXPECT_EQ(poi->poiType, PoiType::EnterShop);
    EXPECT_EQ(poi->depositToUnlock, 120);
    EXPECT_FLOAT_EQ(poi->eachX, 0.2f);
    EXPECT_FLOAT_EQ(poi->timeToStartDeductingCash, 0.5f);
    // The building is inactive in the scene, yet the reference to it has to resolve.
    EXPECT_EQ(poi->unlockableBuilding.Get(), scene.Find("Exchange/Building"));
    EXPECT_EQ(poi->objectToDisable.Get(), scene.Find("Exchange/Ruins"));
    ASSERT_TRUE(poi->poiCanvas);
    // The JSON gives just the path of the object, and the component comes from the type of the
    // field, here the Image on "Fill".
    EXPECT_EQ(poi->poiCanvas->fillingImage.Get(),
              scene.Find("Exchange/Canvas/Top/Fill")->GetComponent<engine::ui::Image>());
    EXPECT_EQ(poi->poiCanvas->floorText.Get(),
              scene.Find("Exchange/Canvas/Floor/Price")->GetComponent<engine::ui::Text>());
    ASSERT_TRUE(poi->poiVisuals);
    EXPECT_EQ(poi->poiVisuals->isLockedParticleSystems.size(), 1u);
    EXPECT_EQ(poi->materialsToChangeToGrayscaleUnlock.size(), 1u);
    EXPECT_EQ(poi->templateGameTaskForPoi.taskId, "exchange");
    EXPECT_FLOAT_EQ(poi->templateGameTaskForPoi.timeToComplete, 1.5f);
    EXPECT_EQ(poi->templateGameTaskForPoi.callbackObjectOnCompletion.Get(), scene.Find("Exchange"));
    EXPECT_EQ(poi->cooldownGameTask.callbackMethodOnCompletion, "OnCooldownFinished");
    // The key joins the station id and the area name. The manager's activeArea of 2 comes out as
    // Area3, so the stored number counts from zero while the name counts from one.
    EXPECT_EQ(poi->DepositKey(), "DEPOSIT_Exchange_Area3");

    // A fresh install: locked, the whole price on the floor, the name on the canvas, fill emptied.
    StepSeconds(0.1f);
    EXPECT_TRUE(poi->isLocked);
    EXPECT_EQ(poi->poiCanvas->floorText->text, "");  // no controller yet: the canvas waits
    EXPECT_EQ(poi->poiCanvas->poiNameText->text, "Exchange");
    // The JSON sets fillAmount to 1, so a 0 here has to come from the start and not from the
    // loaded value.
    EXPECT_FLOAT_EQ(poi->poiCanvas->FillAmount(), 0.0f);
    EXPECT_FALSE(scene.Find("Exchange/Canvas/Top")->activeSelf());
    // Smoke has playOnAwake off, so it emits because the locked look started it.
    EXPECT_TRUE(scene.Find("Exchange/Smoke")->GetComponent<engine::ParticleSystem>()->isEmitting());
}

TEST_F(PoiSceneTest, ASavedFullDepositUnlocksTheLoadedStation) {
    // Written before Load() so that the start hook finds it. 120 equals depositToUnlock, which
    // leaves nothing to pay.
    prefs_->SetInt("DEPOSIT_Exchange_Area3", 120);
    PoiBase* poi = Load();
    ASSERT_TRUE(poi);
    // Long enough for the delayed unlock and its tweens to finish before the final look is read.
    StepSeconds(0.6f);
    engine::Scene& scene = engine_->activeScene();
    EXPECT_FALSE(poi->isLocked);
    EXPECT_TRUE(poi->wasUnlockedAtStart);
    // The scene has Building inactive and Ruins active, so both states below are the reverse of
    // what was loaded.
    EXPECT_TRUE(scene.Find("Exchange/Building")->activeSelf());
    EXPECT_FALSE(scene.Find("Exchange/Ruins")->activeSelf());
    EXPECT_TRUE(scene.Find("Exchange/Canvas/Top")->activeSelf());
    EXPECT_FALSE(scene.Find("Exchange/Canvas/Floor")->activeSelf());
    EXPECT_TRUE(scene.Find("Exchange/Sparkles")->GetComponent<engine::ParticleSystem>()->isEmitting());
    EXPECT_FLOAT_EQ(
        scene.Find("Exchange/Building/Roof")->GetComponent<engine::MeshRenderer>()->material.grayAmount,
        0.0f);
}

}  // namespace
}  // namespace tavrin::test
