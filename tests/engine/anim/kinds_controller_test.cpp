// The creature controllers as game code drives them: found by name, walking and running by "Speed", the
// attack by its trigger or by a direct cross-fade and back to locomotion, flinches added over it, and
// death that nothing else leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/creature_clips.h"
#include "engine/anim/creature_rigs.h"
#include "engine/core/scene.h"

namespace anim_test {
namespace {

// Drives each creature controller the way a game would, by parameters, triggers and cross-fades,
// and reads back state names, blend weights and events. A table pairs a name with a rig builder
// and a clip set, and the parameterized fixture runs every test once per row. Setup fills a
// library, builds the rig, and gives its Animator the controller found by name. Time moves only
// through Advance, and events gather in one list that a test clears when it wants a fresh count.
struct Kind {
    const char* name;
    GameObject* (*build)(Scene&, GameObject*, const std::string&, const CreatureColors&);
    const clips::CreatureClipSet& (*clips)();
};

// The name serves twice: as the key for FindController and as the suffix of the test's name.
const Kind kKinds[] = {
    {"Quadruped", &BuildQuadrupedRig, &clips::QuadrupedClips},
    {"Floating", &BuildFloatingRig, &clips::FloatingClips},
    {"Segmented", &BuildSegmentedRig, &clips::SegmentedClips},
    {"Stalk", &BuildStalkRig, &clips::StalkClips},
};

class CreatureControllerTest : public AnimFixture, public ::testing::WithParamInterface<Kind> {
  protected:
    // The library is the fixture's own, so it must be filled before FindController can return
    // anything from it.
    void SetUp() override {
        clips::AddCreatureAnimations(library);
        rig = GetParam().build(engine().activeScene(), nullptr, "Creature", CreatureColors{});
        anim = rig->AddComponent<Animator>();
        anim->SetController(library.FindController(GetParam().name));
        anim->OnEvent([this](std::string_view name) { heard.emplace_back(name); });
    }
    // Steps in whole frames, so it may run up to about a frame past the time asked for. Callers
    // leave margins wider than that.
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) anim->Advance(kFrame);
    }
    const clips::CreatureClipSet& Clips() const { return GetParam().clips(); }

    AnimationLibrary library;
    GameObject* rig = nullptr;
    Animator* anim = nullptr;
    std::vector<std::string> heard;
};

TEST_P(CreatureControllerTest, TheLibraryHoldsTheControllerAndEveryClipByName) {
    ASSERT_NE(library.FindController(GetParam().name), nullptr);
    // Compares pointers, so the library must hold the very clip of the set, not an equal copy.
    for (const auto& clip : Clips().All()) EXPECT_EQ(library.FindClip(clip->name), clip) << clip->name;
}

TEST_P(CreatureControllerTest, SpeedMixesIdleWalkAndRun) {
    anim->Advance(kFrame);
    ASSERT_EQ(anim->GetCurrentStateName(0), "Locomotion");
    struct Case {
        float speed;
        std::vector<float> weights;  // idle, walk, run
    };
    // The weights imply thresholds of 0, 0.5 and 1: a speed of 0.25 is halfway from idle to walk,
    // so each gets half.
    const Case cases[] = {{0, {1, 0, 0}}, {0.25f, {0.5f, 0.5f, 0}}, {0.5f, {0, 1, 0}}, {1, {0, 0, 1}}};
    for (const auto& c : cases) {
        anim->SetFloat("Speed", c.speed);
        anim->Advance(kFrame);
        const auto& w = anim->GetCurrentState(0)->childWeights();
        ASSERT_EQ(w.size(), 3u);
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.weights[i], 1e-4f) << "speed " << c.speed;
    }
}

TEST_P(CreatureControllerTest, AttackPlaysOnceAndReturnsToLocomotion) {
    anim->Advance(kFrame);
    // By its trigger.
    anim->SetTrigger("Attack");
    anim->Advance(kFrame);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Attack");
    // The extra 0.1 s lets the state pass its end and the return to locomotion begin.
    Run(Clips().attack->length + 0.1f);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Locomotion");
    EXPECT_EQ(heard, std::vector<std::string>{"Strike"});

    // As the characters play it: a cross-fade from its start at a faster speed, the blow at a quarter.
    heard.clear();
    AnimatorState* attack = anim->CrossFade("Attack", 0.1f, 0, 0.0f);
    ASSERT_NE(attack, nullptr);
    // Speed is set on the state that CrossFade returned, so it shortens this play only on the
    // clock: a 0.7 s clip would take 0.4 s.
    attack->speed = 1.75f;
    const float length = Clips().attack->length / 1.75f;
    Run(length * 0.2f);
    EXPECT_TRUE(heard.empty());
    // This brings the play from about 0.2 to 0.3 of its length, across the quarter where "Strike"
    // fires.
    Run(length * 0.1f);
    EXPECT_EQ(heard, std::vector<std::string>{"Strike"});
    Run(length);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Locomotion");
}

TEST_P(CreatureControllerTest, HitIsAddedOverLocomotionAndEnds) {
    anim->SetFloat("Speed", 0.5f);
    anim->Advance(kFrame);
    anim->SetTrigger("Hit");
    anim->Advance(kFrame);
    EXPECT_EQ(anim->GetCurrentStateName(1), "Hit");
    EXPECT_EQ(anim->GetCurrentStateName(0), "Locomotion");  // the legs keep going
    Run(Clips().hit->length + 0.2f);
    // A layer with nothing playing reports an empty name.
    EXPECT_EQ(anim->GetCurrentStateName(1), "");
}

TEST_P(CreatureControllerTest, DeathHoldsAgainstAttacksAndLands) {
    anim->Advance(kFrame);
    anim->SetBool("Dead", true);
    anim->Advance(kFrame);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Death");
    // "Dead" stays true while the trigger is set. The event list below would show a "Strike" if
    // the attack had slipped in even briefly.
    anim->SetTrigger("Attack");
    Run(Clips().death->length + 0.2f);
    EXPECT_EQ(anim->GetCurrentStateName(0), "Death");
    EXPECT_EQ(heard, std::vector<std::string>{"Land"});
    // The finished state stays current, which is how the last pose is held.
    EXPECT_TRUE(anim->GetCurrentState(0)->isFinished());
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreatureControllerTest, ::testing::ValuesIn(kKinds),
                         [](const auto& kind) { return std::string(kind.param.name); });

}  // namespace
}  // namespace anim_test
