// Body masks named by text: the library's named masks, part lists, and layer masks set from scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/anim_components.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/builtin_clips.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "tests/support/test_support.h"

namespace {

using namespace engine;
using Parts = std::vector<std::string>;

// Turns mask text into lists of part names and checks the result at two levels. The first test
// calls ResolveMask directly with good, blank and malformed text. The second sends the same kind
// of text through scene JSON: the loader builds two Animators on one controller, their layers are
// remasked, and the outcome is read back through GetLayerMask and the captured log. It then sets
// the controller again and changes a mask by name, so the scene's values and later calls meet on
// the same layer.
TEST(AnimationMaskNames, ResolveReadsNamesAndPartLists) {
    RegisterAnimComponents();
    const AnimationLibrary& library = AnimationLibrary::Global();
    struct Case {
        const char* text;
        bool ok;
        Parts parts;
    };
    // Names are trimmed, empty entries skipped and repeats dropped at their first place, so " Body
    // , Head,Body,, ArmL " gives Body, Head, ArmL. Blank text is a valid empty mask, but text with
    // commas and no name at all is an error.
    const Case cases[] = {
        {"", true, {}},
        {"   ", true, {}},
        {"UpperBody", true, clips::UpperBody().parts},
        {" UpperBody ", true, clips::UpperBody().parts},
        {"Body", true, {"Body"}},
        {" Body , Head,Body,, ArmL ", true, {"Body", "Head", "ArmL"}},
        {",", false, {"Untouched"}},
        {" , ,", false, {"Untouched"}},
    };
    for (const Case& c : cases) {
        // The mask starts with a marker part: a successful blank text must clear it, and a failed
        // one must leave it in place.
        AnimationMask mask{{"Untouched"}};
        EXPECT_EQ(library.ResolveMask(c.text, mask), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(mask.parts, c.parts) << "'" << c.text << "'";
    }
    const auto names = library.MaskNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "UpperBody"), names.end());
}

// The humanoid controller's action layer, remasked from a scene: a named mask, a part list, a bad entry.
TEST(AnimationMaskNames, SceneLayerMasksApplyToTheController) {
    RegisterAnimComponents();
    Engine engine(EngineConfig{true, 1.0f / 60.0f});
    tavrin::test::TempDir dir;
    JsonSceneLoader loader(dir.Path());
    const char* json = R"({"name": "Rigs", "objects": [
      {"name": "Legs", "components": [{"type": "Animator", "fields": {"controller": "Humanoid",
          "layerMasks": [{"layer": "Action", "mask": "LegL, LegR"}]}}]},
      {"name": "Upper", "components": [{"type": "Animator", "fields": {"controller": "Humanoid",
          "layerMasks": [{"layer": "Action", "mask": ""}, {"layer": "Base", "mask": "UpperBody"},
                         {"layer": "Nowhere", "mask": "Body"}, {"layer": "Action", "mask": ","}]}}]}]})";
    std::string error;
    auto prepared = loader.PrepareText("Rigs", json, error);
    ASSERT_TRUE(prepared) << error;
    // The capture has to exist before Build and the first frame, or the messages about the bad
    // entries would be missed.
    text::LogCapture log;
    Scene& scene = engine.activeScene();
    scene.BeginBuild();
    ASSERT_TRUE(loader.Build(scene, prepared, error)) << error;
    scene.EndBuild();
    engine.RunFrames(1);

    auto* legs = scene.Find("Legs")->GetComponent<Animator>();
    auto* upper = scene.Find("Upper")->GetComponent<Animator>();
    ASSERT_TRUE(legs && upper);
    // The indices are looked up on one rig and used for both, which holds because both name the
    // same controller.
    const int action = legs->GetLayerIndex("Action");
    const int base = legs->GetLayerIndex("Base");
    ASSERT_GE(action, 0);
    ASSERT_GE(base, 0);
    EXPECT_EQ(legs->GetLayerMask(action)->parts, (Parts{"LegL", "LegR"}));
    // The scene gave this rig an entry for "Action" only, so "Base" stays unmasked.
    EXPECT_TRUE(legs->GetLayerMask(base)->empty());
    // "" clears the controller's upper-body mask; the bad entries leave the layers as they were.
    EXPECT_TRUE(upper->GetLayerMask(action)->empty());
    EXPECT_EQ(upper->GetLayerMask(base)->parts, clips::UpperBody().parts);
    EXPECT_TRUE(log.Contains("no layer 'Nowhere'"));
    EXPECT_TRUE(log.Contains("',' names no mask or part"));

    // A controller set again from code gets the scene's masks again; the run-time setter takes names too.
    legs->SetController(clips::HumanoidController());
    EXPECT_EQ(legs->GetLayerMask(action)->parts, (Parts{"LegL", "LegR"}));
    EXPECT_TRUE(legs->SetLayerMaskByName(action, "UpperBody"));
    EXPECT_EQ(legs->GetLayerMask(action)->parts, clips::UpperBody().parts);
    // Index 7 lies outside the controller's layers, so the call reports false.
    EXPECT_FALSE(legs->SetLayerMaskByName(7, "UpperBody"));
    EXPECT_FALSE(legs->SetLayerMaskByName(action, ","));
    // The failed call with "," must not have cleared or changed the mask set before it.
    EXPECT_EQ(legs->GetLayerMask(action)->parts, clips::UpperBody().parts);
}

}  // namespace
