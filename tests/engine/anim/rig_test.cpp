// Primitive rigs and the built-in clips on them: hierarchy, drawables, bind pose and what each clip does.
#include <gtest/gtest.h>

#include <string>

#include "anim_fixture.h"
#include "engine/anim/builtin_clips.h"
#include "engine/anim/rig.h"
#include "engine/core/scene.h"

namespace anim_test {
namespace {

// Builds rigs from primitive parts and watches the built-in clips move them. The fixture makes a
// humanoid with an Animator and no controller; tests play clips directly, step time by engine
// frames or by Advance, and compare part transforms in local or world space. Along the way they
// pin down who owns a transform: parts the clip animates follow it, other parts keep what the game
// sets, and Rebind decides which pose the motion is added to.
class RigTest : public AnimFixture {
  protected:
    void SetUp() override {
        rig = BuildHumanoidRig(engine().activeScene(), nullptr, "Character");
        rigAnimator = rig->AddComponent<Animator>();
    }
    GameObject* Part(const char* path) const { return rig->FindChild(path); }
    GameObject* rig = nullptr;
    Animator* rigAnimator = nullptr;
};

TEST_F(RigTest, HumanoidHasNamedPartsWithDrawables) {
    const char* paths[] = {"Hips",           "Hips/Body",      "Hips/Body/Head",
                           "Hips/Body/ArmL", "Hips/Body/ArmR", "Hips/Body/ArmR/Weapon",
                           "Hips/LegL",      "Hips/LegR"};
    for (const char* path : paths) {
        // Paths run from the rig's root through each parent, so a part hung in the wrong place is
        // not found even if its name exists.
        GameObject* part = Part(path);
        ASSERT_NE(part, nullptr) << path;
        const RigPart* drawable = part->GetComponent<RigPart>();
        ASSERT_NE(drawable, nullptr) << path;
        EXPECT_NE(drawable->shape, PrimitiveShape::None) << path;
    }
    EXPECT_EQ(Part("Hips/Body/Head")->GetComponent<RigPart>()->shape, PrimitiveShape::Sphere);
    // The head's top sits near 1.8 m and the feet on the ground.
    const GameObject* head = Part("Hips/Body/Head");
    const RigPart* headShape = head->GetComponent<RigPart>();
    // The drawable's center is carried to world space and half its height added. This is right
    // only while the part stands upright, as it does before any clip plays.
    const float top = head->transform().TransformPoint(headShape->center).y + headShape->size.y / 2;
    EXPECT_NEAR(top, 1.8f, 0.05f);
    const GameObject* leg = Part("Hips/LegL");
    const RigPart* legShape = leg->GetComponent<RigPart>();
    EXPECT_NEAR(leg->transform().TransformPoint(legShape->center).y - legShape->size.y / 2, 0.0f, 0.05f);
}

TEST_F(RigTest, BuildRigAttachesPartsToNamedParentsInOrder) {
    // An empty parent name hangs the part on the rig's root. Here each named parent stands earlier
    // in the list than its children.
    const std::vector<RigPartSpec> parts = {
        {"Body", "", {0, 0.5f, 0}, {}, PrimitiveShape::Box, {1, 0.5f, 2}, {}, Color::Red()},
        {"Tail", "Body", {0, 0, -1}, {0, 0, 0}, PrimitiveShape::None, {}, {}, {}},
        {"Tip", "Tail", {0, 0, -0.3f}, {}, PrimitiveShape::Sphere, {0.1f, 0.1f, 0.1f}, {}, Color::White()},
    };
    GameObject* pig = BuildRig(engine().activeScene(), nullptr, "Pig", parts);
    ASSERT_NE(pig->FindChild("Body/Tail/Tip"), nullptr);
    // A part with shape None is a bare joint: it has a transform but no RigPart.
    EXPECT_EQ(pig->FindChild("Body/Tail")->GetComponent<RigPart>(), nullptr);
    EXPECT_EQ(pig->FindChild("Body")->GetComponent<RigPart>()->color, Color::Red());
    // Positions add up along the chain: z is 0 - 1 - 0.3 = -1.3, and y stays at the body's 0.5.
    EXPECT_TRUE(Near(pig->FindChild("Body/Tail/Tip")->transform().position(), {0, 0.5f, -1.3f}));
}

TEST_F(RigTest, RunSwingsTheLegsInOppositionAndDeathEndsLyingOnTheBack) {
    // With no fade, the very first frame already shows the run at full strength.
    rigAnimator->Play(clips::Run(), 0, 0, 0);
    engine().RunFrames(1);
    // A point 0.9 down the leg stands for the foot; the leg's own origin would hardly show the
    // swing.
    const Vector3 footL = Part("Hips/LegL")->transform().TransformPoint({0, -0.9f, 0});
    const Vector3 footR = Part("Hips/LegR")->transform().TransformPoint({0, -0.9f, 0});
    EXPECT_GT(footL.z, 0.3f);   // left leg forward
    EXPECT_LT(footR.z, -0.3f);  // right leg back

    // The 0.1 s fade from the run is long over when the pose is measured.
    rigAnimator->Play(clips::Death(), 0, 0.1f, 0);
    engine().RunFrames(96);  // 1.5 s: the 1.2 s clip is over and holds its last pose
    const Transform& hips = Part("Hips")->transform();
    EXPECT_LT(hips.up().z, -0.95f);  // the spine points backwards
    EXPECT_LT(hips.position().y, 0.3f);
    const Vector3 head = Part("Hips/Body/Head")->transform().position();
    EXPECT_LT(head.z, -0.8f);
    EXPECT_LT(head.y, 0.5f);
}

TEST_F(RigTest, SwordSwingRaisesTheRightArmBeforeItsHitAndReturnsToRest) {
    std::vector<std::string> heard;
    rigAnimator->OnEvent([&](std::string_view name) { heard.emplace_back(name); });
    // Read before the clip plays, so the end of the swing can be compared with the true resting
    // pose.
    const Quaternion rest = Part("Hips/Body/ArmR")->transform().localRotation();
    rigAnimator->Play(clips::SwordSwing(), 0, 0, 0);
    rigAnimator->Advance(0.2f);  // wind-up, a quarter of the clip
    EXPECT_GT(Part("Hips/Body/ArmR/Weapon")->transform().position().y, 1.8f);
    EXPECT_TRUE(heard.empty());
    // Now at 0.4 s, half the clip: the event has fired once, somewhere after 0.2 s.
    rigAnimator->Advance(0.2f);
    EXPECT_EQ(heard, (std::vector<std::string>{"Hit"}));
    // Reaches 0.8 s, the full length, where the arm must be back at rest.
    rigAnimator->Advance(0.4f);
    EXPECT_TRUE(SameRotation(Part("Hips/Body/ArmR")->transform().localRotation(), rest));
}

TEST_F(RigTest, ChannelsNoClipAnimatesStayWithTheGame) {
    // Run moves no head and no weapon, so game code may place them.
    Part("Hips/Body/ArmR/Weapon")->transform().SetLocalPosition({0, -0.5f, 0.2f});
    rigAnimator->Play(clips::Run(), 0);
    engine().RunFrames(10);
    // Ten frames would have put the weapon back if the animator wrote bind poses to parts the clip
    // has no track for.
    EXPECT_TRUE(Near(Part("Hips/Body/ArmR/Weapon")->transform().localPosition(), {0, -0.5f, 0.2f}));
}

TEST_F(RigTest, RebindTakesTheCurrentPartsAsTheNewBindPose) {
    // Starts at 0.25 rather than 0 so that the hips are visibly above their bind height of 0.95.
    rigAnimator->Play(clips::Walk(), 0, 0, 0.25f);
    engine().RunFrames(1);
    const Vector3 bobbed = Part("Hips")->transform().localPosition();
    EXPECT_GT(bobbed.y, 0.95f);

    // Crouch the rig: rebinding restores the old bind pose first, then takes the new one.
    rigAnimator->Rebind();
    EXPECT_TRUE(Near(Part("Hips")->transform().localPosition(), {0, 0.95f, 0}));
    Part("Hips")->transform().SetLocalPosition({0, 0.5f, 0});
    // No frame runs between placing the hips and this call, so the walk cannot overwrite the 0.5
    // before it is adopted.
    rigAnimator->Rebind();
    engine().RunFrames(1);
    // Compares the bob, not the height: hips that were at 0.98 should now be near 0.53. The
    // tolerance covers the extra frame of walking.
    EXPECT_NEAR(Part("Hips")->transform().localPosition().y - 0.5f, bobbed.y - 0.95f, 0.01f);
}

}  // namespace
}  // namespace anim_test
