// Parameters, transitions, states by name, and controllers from the animation library and scene data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine/anim/anim_components.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/builtin_clips.h"
#include "engine/anim/rig.h"
#include "engine/core/component_registry.h"
#include "engine/core/scene.h"
#include "engine/text/log.h"

namespace anim_test {
namespace {

// Idle loops; the "Attack" trigger enters Attack (0.5 s, non-looping) from any state, which goes back
// to Idle at its end; "Dead" enters Death; "Speed" above 0.5 turns Idle into Run.
ControllerPtr MakeController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddParameter("Attack", AnimatorParameterType::Trigger)
        .AddParameter("Dead", AnimatorParameterType::Bool)
        .AddParameter("Speed", AnimatorParameterType::Float)
        .AddParameter("Combo", AnimatorParameterType::Int);
    AnimatorLayerDef& base = c->AddLayer("Base");
    base.states.push_back(AnimatorStateDef::Clip("Idle", OffsetClip("Idle", "P", {0, 0, 0})));
    base.states.push_back(AnimatorStateDef::Clip("Run", OffsetClip("Run", "P", {0, 0, 1})));
    base.states.push_back(
        AnimatorStateDef::Clip("Attack", EventClip("Attack", 0.5f, false, {{0.5f, "Hit"}})));
    base.states.push_back(AnimatorStateDef::Clip("Death", OffsetClip("Death", "P", {0, -1, 0}, 1, false)));
    base.defaultState = "Idle";
    base.transitions = {
        {"", "Death", {{"Dead", ConditionMode::If, 0}}, false, 1, 0},
        {"", "Attack", {{"Attack", ConditionMode::If, 0}}, false, 1, 0},
        {"Attack", "Idle", {}, true, 1, 0},
        {"Idle", "Run", {{"Speed", ConditionMode::Greater, 0.5f}}, false, 1, 0.25f},
        {"Run", "Idle", {{"Speed", ConditionMode::Less, 0.5f}}, false, 1, 0.25f},
    };
    return c;
}

class AnimatorControllerTest : public AnimFixture {
  protected:
    void SetUp() override { animator->SetController(MakeController()); }
};

TEST_F(AnimatorControllerTest, ParametersReadBackByTypeAndUnknownNamesWarnOnce) {
    animator->SetFloat("Speed", 0.3f);
    animator->SetInteger("Combo", 3);
    animator->SetBool("Dead", false);
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.3f);
    EXPECT_EQ(animator->GetInteger("Combo"), 3);
    EXPECT_FALSE(animator->GetBool("Dead"));
    EXPECT_TRUE(animator->HasParameter("Attack"));

    text::LogCapture log;
    animator->SetFloat("Missing", 1);
    animator->SetFloat("Missing", 2);
    EXPECT_FLOAT_EQ(animator->GetFloat("Missing"), 0.0f);
    animator->SetInteger("Speed", 4);  // wrong type: ignored
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 0.3f);
    EXPECT_EQ(log.Count("'Missing' does not exist"), 1u);
    EXPECT_EQ(log.Count("'Speed' has another type"), 1u);
}

TEST_F(AnimatorControllerTest, TriggerIsConsumedByTheTransitionItFires) {
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    animator->SetTrigger("Attack");
    EXPECT_TRUE(animator->GetBool("Attack"));
    engine().RunFrames(1);
    EXPECT_EQ(animator->GetCurrentStateName(), "Attack");
    EXPECT_FALSE(animator->GetBool("Attack"));
    engine().RunFrames(32);  // 0.5 s: the attack ends and returns to Idle
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    engine().RunFrames(32);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
    EXPECT_EQ(events, (std::vector<std::string>{"Hit"}));

    // A trigger reset before the next update fires nothing.
    animator->SetTrigger("Attack");
    animator->ResetTrigger("Attack");
    engine().RunFrames(1);
    EXPECT_EQ(animator->GetCurrentStateName(), "Idle");
}

TEST_F(AnimatorControllerTest, TriggerSetDuringTheStateItLeadsToWaitsForTheNextChance) {
    animator->SetTrigger("Attack");
    engine().RunFrames(8);
    animator->SetTrigger("Attack");  // any-state transitions do not re-enter their target
    engine().RunFrames(8);
    EXPECT_TRUE(animator->GetBool("Attack"));
    EXPECT_NEAR(animator->GetNormalizedTime(), 0.5, 1e-6);
    engine().RunFrames(18);  // back to Idle at the end, and into Attack again on the frame after
    EXPECT_EQ(animator->GetCurrentStateName(), "Attack");
    EXPECT_FALSE(animator->GetBool("Attack"));
}

TEST_F(AnimatorControllerTest, ConditionsOnFloatsAndBoolsChooseTheState) {
    struct Step {
        float speed;
        bool dead;
        const char* state;
    };
    const Step steps[] = {{0.2f, false, "Idle"}, {0.8f, false, "Run"},  {0.8f, false, "Run"},
                          {0.1f, false, "Idle"}, {0.1f, true, "Death"}, {0.9f, true, "Death"}};
    for (const Step& s : steps) {
        animator->SetFloat("Speed", s.speed);
        animator->SetBool("Dead", s.dead);
        engine().RunFrames(1);
        EXPECT_TRUE(animator->IsInState(s.state))
            << "speed " << s.speed << " dead " << s.dead << ": in " << animator->GetCurrentStateName();
    }
    engine().RunFrames(64);
    EXPECT_TRUE(Near(POffset(), {0, -1, 0}));
}

TEST_F(AnimatorControllerTest, PlayByNameSetsTheStateAndItsTime) {
    animator->SetFloat("Speed", 1);  // keeps Run from turning back into Idle
    AnimatorState* run = animator->Play("Run", 0, 0.25f);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(animator->IsInState("Run"));
    EXPECT_FALSE(animator->IsInState("Idle"));
    EXPECT_NEAR(animator->GetNormalizedTime(), 0.25, 1e-6);
    engine().RunFrames(16);
    // Playing the current state without a time keeps its playhead; with one it jumps.
    animator->Play("Run");
    EXPECT_NEAR(animator->GetNormalizedTime(), 0.5, 1e-6);
    animator->Play("Run", -1, 0.0f);
    EXPECT_DOUBLE_EQ(animator->GetNormalizedTime(), 0.0);
    // A state that is not current starts from 0 when no time is given.
    animator->Play("Death");
    engine().RunFrames(8);
    animator->Play("Run");
    EXPECT_DOUBLE_EQ(animator->GetNormalizedTime(), 0.0);

    text::LogCapture log;
    EXPECT_EQ(animator->Play("Nope"), nullptr);
    EXPECT_TRUE(log.Contains("no state 'Nope'"));
    EXPECT_TRUE(animator->IsInState("Run"));
}

TEST(AnimatorLibrary, SceneDataNamesAControllerOfTheLibrary) {
    RegisterAnimComponents();
    ASSERT_TRUE(ComponentRegistry::Global().Has("Animator"));
    ASSERT_TRUE(ComponentRegistry::Global().Has("RigPart"));
    ASSERT_NE(AnimationLibrary::Global().FindClip("SwordSwing"), nullptr);

    Engine e(EngineConfig{true, kFrame});
    GameObject* rig = BuildHumanoidRig(e.activeScene());
    // As a scene loader would: create by type name, set fields, then attach (Awake reads the name).
    auto component = ComponentRegistry::Global().Create("Animator");
    auto* animator = static_cast<Animator*>(component.get());
    animator->controllerName = "Humanoid";
    rig->AddComponent(std::move(component));
    ASSERT_NE(animator->controller(), nullptr);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Locomotion");
    EXPECT_EQ(animator->GetCurrentStateName(1), "");

    std::vector<std::string> heard;
    animator->OnEvent([&](std::string_view name) { heard.emplace_back(name); });
    animator->SetFloat("Speed", 1);
    animator->SetTrigger("Attack");
    e.RunFrames(1);
    EXPECT_EQ(animator->GetCurrentStateName(1), "SwordSwing");
    e.RunFrames(64);  // the 0.8 s swing ends and the action layer stops
    EXPECT_EQ(animator->GetCurrentStateName(1), "");
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "Footstep");  // the run leads the locomotion mix
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "Hit"), 1);

    text::LogCapture log;
    auto* missing = e.activeScene().CreateObject("Other")->AddComponent<Animator>();
    EXPECT_EQ(missing->controller(), nullptr);
    auto named = std::make_unique<Animator>();
    named->controllerName = "NoSuchController";
    e.activeScene().CreateObject("Third")->AddComponent(std::move(named));
    EXPECT_TRUE(log.Contains("no animator controller named 'NoSuchController'"));
}

}  // namespace
}  // namespace anim_test
