// Pose blending: cross-fades, layer weights and their fades, masks, additive layers and the 1D mixer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine/anim/builtin_clips.h"
#include "engine/anim/rig.h"
#include "engine/core/scene.h"

namespace anim_test {
namespace {

// Drives animators through cross-fades, layer fades, masks, additive layers and a 1D mixer, and
// compares the resulting weights and poses with hand-computed values. The usual path is to start
// clips on a layer, step the engine or the animator, then read the weights and the part's
// transform. Clips that hold constant offsets make a blended position a plain weighted sum, so a
// wrong weight shows up directly in the pose. The mask test uses whole humanoids instead and
// compares rigs stepped by the same engine.
class AnimatorBlend : public AnimFixture {};

TEST_F(AnimatorBlend, CrossFadeMovesWeightsAndPoseLinearlyOverItsDuration) {
    animator->AddState(0, AnimatorStateDef::Clip("A", OffsetClip("A", "P", {1, 0, 0})));
    animator->AddState(0, AnimatorStateDef::Clip("B", OffsetClip("B", "P", {3, 0, 0})));
    animator->Play("A");
    engine().RunFrames(1);
    EXPECT_TRUE(Near(POffset(), {1, 0, 0}));

    animator->CrossFade("B", 0.5f);
    EXPECT_EQ(animator->GetCurrentStateName(), "B");  // current at once, while the weights move
    struct Step {
        int frames;  // cumulative, 1/64 s each
        float weightA, weightB, x;
    };
    // The 0.5 s fade spans 32 frames. After 8 of them B weighs 8/32 = 0.25, so x = 0.75 * 1 + 0.25
    // * 3 = 1.5. The 40-frame row lies past the end and checks that the weights stay put.
    const Step steps[] = {
        {8, 0.75f, 0.25f, 1.5f}, {16, 0.5f, 0.5f, 2.0f}, {32, 0.0f, 1.0f, 3.0f}, {40, 0, 1, 3}};
    int done = 0;
    for (const Step& s : steps) {
        // The table counts frames from the start of the fade, so only the difference is run: 8, 8,
        // 16 and 8.
        engine().RunFrames(s.frames - done);
        done = s.frames;
        EXPECT_FLOAT_EQ(animator->FindState("A")->weight(), s.weightA) << s.frames;
        EXPECT_FLOAT_EQ(animator->FindState("B")->weight(), s.weightB) << s.frames;
        EXPECT_TRUE(Near(POffset(), {s.x, 0, 0})) << s.frames;
    }
}

TEST_F(AnimatorBlend, InterruptedCrossFadeKeepsTheWeightsSummingToOne) {
    animator->AddState(0, AnimatorStateDef::Clip("A", OffsetClip("A", "P", {1, 0, 0})));
    animator->AddState(0, AnimatorStateDef::Clip("B", OffsetClip("B", "P", {3, 0, 0})));
    animator->Play("A");
    animator->CrossFade("B", 0.5f);
    engine().RunFrames(16);  // halfway
    // Turning back starts from the weights reached so far, 0.5 each, and takes the full 0.5 s to
    // cover the remaining half. After the first 8 frames A is 0.5 + 0.5 * 1/4 = 0.625 and B is
    // 0.375.
    animator->CrossFade("A", 0.5f);
    for (int i = 0; i < 4; ++i) {
        engine().RunFrames(8);
        const float a = animator->FindState("A")->weight();
        const float b = animator->FindState("B")->weight();
        EXPECT_NEAR(a + b, 1.0f, 1e-6f);
        EXPECT_NEAR(a, 0.5f + 0.5f * static_cast<float>(i + 1) / 4.0f, 1e-6f);
    }
    EXPECT_TRUE(Near(POffset(), {1, 0, 0}));
}

TEST_F(AnimatorBlend, LayerWeightFadesOverTimeAndSetLayerWeightStopsAFade) {
    animator->Play(OffsetClip("Base", "P", {1, 0, 0}), 0);
    animator->Play(OffsetClip("Top", "P", {3, 0, 0}), 1);
    engine().RunFrames(1);
    EXPECT_TRUE(Near(POffset(), {3, 0, 0}));

    // From weight 1 to 0 in 32 frames: halfway, the top layer covers half of the base, giving 0.5
    // * 1 + 0.5 * 3 = 2.
    animator->FadeLayerWeight(1, 0, 0.5f);
    engine().RunFrames(16);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.5f);
    EXPECT_TRUE(Near(POffset(), {2, 0, 0}));
    engine().RunFrames(16);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.0f);
    EXPECT_TRUE(Near(POffset(), {1, 0, 0}));
    EXPECT_TRUE(animator->IsInState("Top", 1));  // a faded-out layer keeps its state

    animator->FadeLayerWeight(1, 1, 0.25f);
    engine().RunFrames(8);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.5f);
    // The fade is only halfway here. Had it gone on, the next 16 frames would have carried the
    // weight to 1, so reading 0.25 afterwards proves it was cancelled. The pose is then 0.75 * 1 +
    // 0.25 * 3 = 1.5.
    animator->SetLayerWeight(1, 0.25f);
    engine().RunFrames(16);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.25f);
    EXPECT_TRUE(Near(POffset(), {1.5f, 0, 0}));
}

TEST_F(AnimatorBlend, PlayingOnALayerAtWeightZeroBringsTheLayerBack) {
    animator->Play(OffsetClip("Base", "P", {1, 0, 0}), 0);
    const auto top = OffsetClip("Top", "P", {3, 0, 0}, 1, false);
    animator->Play(top, 1);
    animator->SetLayerWeight(1, 0);
    // With the layer at weight 0, the 0.25 s fade is applied to the layer and not to the state:
    // the state has full weight at once, while the layer climbs to 0.5 after 8 frames and 1 after
    // 16.
    animator->Play(top, 1, 0.25f, 0);
    EXPECT_FLOAT_EQ(animator->GetCurrentState(1)->weight(), 1.0f);
    engine().RunFrames(8);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.5f);
    engine().RunFrames(8);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 1.0f);
    EXPECT_TRUE(Near(POffset(), {3, 0, 0}));
}

TEST_F(AnimatorBlend, StoppedLayerFadesBackToTheLayerBelow) {
    animator->Play(OffsetClip("Base", "P", {1, 0, 0}), 0);
    animator->Play(OffsetClip("Top", "P", {3, 0, 0}), 1);
    engine().RunFrames(1);
    animator->Stop(1, 0.25f);
    // The layer reports no current state as soon as it is stopped, although its old pose still
    // counts during the fade: 8 of 16 frames later x is 2, midway between 3 and 1.
    EXPECT_EQ(animator->GetCurrentStateName(1), "");
    engine().RunFrames(8);
    EXPECT_TRUE(Near(POffset(), {2, 0, 0}));
    engine().RunFrames(8);
    EXPECT_TRUE(Near(POffset(), {1, 0, 0}));
}

TEST_F(AnimatorBlend, AdditiveLayerAddsItsOffsetsScaledByItsWeight) {
    auto base = MakeClip("Base", 1, true);
    base->Track("P").position.Key(0, {1, 0, 0});
    base->Track("P").rotation.Key(0, {0, 30, 0});
    auto add = MakeClip("Add", 1, true);
    add->Track("P").position.Key(0, {0, 0, 2});
    add->Track("P").rotation.Key(0, {0, 20, 0});
    animator->Play(base, 0);
    const int layer = animator->AddLayer("Additive", 0.5f, {}, LayerBlending::Additive);
    animator->Play(add, layer);
    animator->SetLayerWeight(layer, 0.5f);
    engine().RunFrames(1);
    // The additive layer leaves the base's x whole and adds half of its own z, 0.5 * 2 = 1. The
    // rotation works the same way: 30 + 0.5 * 20 = 40 degrees about y.
    EXPECT_TRUE(Near(POffset(), {1, 0, 1}));
    EXPECT_TRUE(SameRotation(p->transform().localRotation(), Quaternion::Euler(0, 40, 0)));
}

// Three humanoids stepped together: running with a masked sword swing on top, running only, and
// swinging only.
class AnimatorMask : public AnimFixture {
  protected:
    // The position in rigs is the index that Find takes, so the order of the calls matters.
    Animator* MakeRig(const std::string& name) {
        GameObject* rig = BuildHumanoidRig(engine().activeScene(), nullptr, name);
        rigs.push_back(rig);
        return rig->AddComponent<Animator>();
    }
    Quaternion Find(size_t rig, const char* part) const {
        for (GameObject* o : Parts(rigs[rig]))
            if (o->name() == part) return o->transform().localRotation();
        return {};
    }
    static std::vector<GameObject*> Parts(GameObject* root) {
        std::vector<GameObject*> out(root->children().begin(), root->children().end());
        // Walks the tree breadth first while the list grows. It goes by index and rereads the size
        // because insert may reallocate and invalidate iterators. The root itself is not in the
        // result.
        for (size_t i = 0; i < out.size(); ++i)
            out.insert(out.end(), out[i]->children().begin(), out[i]->children().end());
        return out;
    }
    std::vector<GameObject*> rigs;
};

TEST_F(AnimatorMask, UpperBodyLayerMovesOnlyTheMaskedParts) {
    // Creation order fixes the indices used below: 0 layered, 1 running, 2 swinging.
    Animator* layered = MakeRig("Layered");
    Animator* running = MakeRig("Running");
    Animator* swinging = MakeRig("Swinging");
    layered->Play(clips::Run(), 0);
    layered->AddLayer("Action", 1, clips::UpperBody());
    layered->Play(clips::SwordSwing(), 1);
    running->Play(clips::Run(), 0);
    swinging->Play(clips::SwordSwing(), 0);
    engine().RunFrames(19);  // the swing near its strike, the run mid-stride

    for (const char* leg : {"LegL", "LegR"}) {
        EXPECT_TRUE(SameRotation(Find(0, leg), Find(1, leg))) << leg;
        // Guards the check above: if run and swing happened to pose the legs alike at this moment,
        // equality with the runner would prove nothing about the mask.
        EXPECT_GT(Quaternion::Angle(Find(0, leg), Find(2, leg)), 5.0f)
            << leg << " would differ without the mask";
    }
    for (const char* upper : {"ArmR", "ArmL", "Body"})
        EXPECT_TRUE(SameRotation(Find(0, upper), Find(2, upper))) << upper;

    // Without the mask the swing's lunge takes the legs as well.
    layered->SetLayerMask(1, {});
    // The new mask shows only once the pose is evaluated again. All three rigs advance by this
    // frame, so their playheads still agree.
    engine().RunFrames(1);
    for (const char* leg : {"LegL", "LegR"}) EXPECT_TRUE(SameRotation(Find(0, leg), Find(2, leg))) << leg;
}

TEST_F(AnimatorBlend, MixerBlendsItsChildrenByTheParameter) {
    BlendTree1D tree;
    tree.parameter = "Speed";
    // Listed out of threshold order on purpose.
    tree.children = {{OffsetClip("Run", "P", {3, 0, 0}), 1.0f, 1},
                     {OffsetClip("Idle", "P", {0, 0, 0}), 0.0f, 1},
                     {OffsetClip("Walk", "P", {1, 0, 0}), 0.5f, 1}};
    animator->AddParameter({"Speed", AnimatorParameterType::Float});
    animator->AddState(0, AnimatorStateDef::Mixer("Locomotion", tree));
    animator->Play("Locomotion");
    struct Case {
        float speed;
        float run, idle, walk, x;
    };
    // Speeds beyond the outer thresholds clamp to the end child. In between, the two neighbours
    // share the weight: 0.75 is midway from Walk (0.5) to Run (1), so x = 0.5 * 1 + 0.5 * 3 = 2.
    const Case cases[] = {
        {-1, 0, 1, 0, 0},   {0, 0, 1, 0, 0},           {0.25f, 0, 0.5f, 0.5f, 0.5f},
        {0.5f, 0, 0, 1, 1}, {0.75f, 0.5f, 0, 0.5f, 2}, {1, 1, 0, 0, 3},
        {5, 1, 0, 0, 3},
    };
    for (const Case& c : cases) {
        animator->SetFloat("Speed", c.speed);
        engine().RunFrames(1);
        // The weights come in the order the children were listed, not by threshold, so index 0 is
        // Run.
        const auto& w = animator->GetCurrentState()->childWeights();
        ASSERT_EQ(w.size(), 3u);
        EXPECT_FLOAT_EQ(w[0], c.run) << c.speed;
        EXPECT_FLOAT_EQ(w[1], c.idle) << c.speed;
        EXPECT_FLOAT_EQ(w[2], c.walk) << c.speed;
        EXPECT_TRUE(Near(POffset(), {c.x, 0, 0})) << c.speed;
    }
}

TEST_F(AnimatorBlend, MixerLengthAndEventsFollowTheBlend) {
    auto idle = OffsetClip("Idle", "P", {}, 2.0f);
    auto run = EventClip("Run", 0.5f, true, {{0.5f, "Footstep"}});
    // No parameter name is set, so the test relies on the tree's default being "Speed".
    BlendTree1D tree;
    tree.children = {{idle, 0, 1}, {run, 1, 1}};
    animator->AddParameter({"Speed", AnimatorParameterType::Float});
    AnimatorState* state = animator->AddState(0, AnimatorStateDef::Mixer("Locomotion", tree));
    animator->Play("Locomotion");

    animator->SetFloat("Speed", 0.25f);  // 0.75 x 2 s + 0.25 x 0.5 s
    // Half of the blended 1.625 s length, which puts the playhead exactly on Run's event at 0.5.
    // Nothing fires because Idle holds the larger weight, 0.75.
    animator->Advance(0.8125f);
    EXPECT_FLOAT_EQ(state->length(), 1.625f);
    EXPECT_NEAR(state->normalizedTime(), 0.5, 1e-6);
    EXPECT_TRUE(events.empty()) << "idle leads the blend, and idle has no events";

    animator->SetFloat("Speed", 0.75f);  // 0.25 x 2 s + 0.75 x 0.5 s = 0.875 s
    // One full blended cycle, from 0.5 to 1.5. Run now leads, and since the starting point does
    // not count as crossed again, the step is heard once, at 1.5.
    animator->Advance(0.875f);
    EXPECT_EQ(events, (std::vector<std::string>{"Footstep"}));
}

}  // namespace
}  // namespace anim_test
