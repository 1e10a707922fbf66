// The demo's agents as animated humanoids: each wakes with a rig of coloured parts, idles while it
// stands and runs (limbs swinging, Speed parameter up) once sent somewhere, and settles back when it
// arrives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/rig.h"
#include "engine/demo/agent_animator.h"
#include "engine/demo/humanoid_rig.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/nav/nav_agent.h"
#include "tests/engine/demo/demo_fixture.h"

namespace {

using engine::Quaternion;
using engine::Vector3;

const char* const kAgents[] = {"Agents/Scout", "Agents/Runner", "Agents/Porter"};

// Gives the angle in degrees of the single turn that takes one rotation to the other, from 0 to
// 180. Both quaternions must be of unit length, as the dot product is read as a cosine.
float AngleBetween(Quaternion a, Quaternion b) {
    // A quaternion and its negation are the same rotation, so the sign is dropped; without this,
    // equal poses could read as 360 degrees apart.
    const float dot = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    // Rounding can push the dot of two equal rotations just past 1, where acos gives NaN, hence
    // the clamp. The dot is the cosine of half the angle: 0.966 gives about 15 degrees, doubled to
    // 30.
    return 2.0f * std::acos(std::min(dot, 1.0f)) * 57.29578f;
}

class AgentRigs : public demo_test::DemoScene {};

TEST_F(AgentRigs, EachAgentWakesWithASmallColouredHumanoidOnTheGround) {
    for (const char* path : kAgents) {
        SCOPED_TRACE(path);
        auto& rig = Get<engine::HumanoidRig>(path);
        ASSERT_NE(rig.rig(), nullptr);
        // Compares addresses, so the rig must be the very child object at this path.
        EXPECT_EQ(&Find(std::string(path) + "/Rig"), rig.rig());
        EXPECT_EQ(Find(path).GetComponent<engine::MeshRenderer>(), nullptr) << "the rig replaces the capsule";
        std::vector<engine::RigPart*> parts;
        rig.rig()->GetComponentsInChildren(parts);
        EXPECT_EQ(parts.size(), 8u) << "hips, body, head, two arms, weapon, two legs";
        EXPECT_EQ(Find(std::string(path) + "/Rig/Hips/Body").GetComponent<engine::RigPart>()->color,
                  rig.colors.shirt);
        // Feet on the ground under the agent, smaller than the walker.
        const Vector3 feet = rig.rig()->transform().position();
        const auto& agent = Get<engine::NavAgent>(path);
        EXPECT_NEAR(feet.y, agent.transform().position().y - agent.baseOffset, 1e-4f)
            << "at the agent's feet";
        EXPECT_NEAR(feet.y, 0.0f, 0.1f);
        const Vector3 head = Find(std::string(path) + "/Rig/Hips/Body/Head").transform().position();
        // These limits are world heights, which can stand for the figure's size because the feet
        // were just checked to be within 0.1 of y = 0.
        EXPECT_GT(head.y, 0.6f);
        EXPECT_LT(head.y, 1.3f);
        EXPECT_EQ(Get<engine::Animator>(path).GetCurrentStateName(0), "Locomotion");
    }
    // The three wear different shirts.
    EXPECT_NE(Get<engine::HumanoidRig>(kAgents[0]).colors.shirt,
              Get<engine::HumanoidRig>(kAgents[1]).colors.shirt);
    EXPECT_NE(Get<engine::HumanoidRig>(kAgents[1]).colors.shirt,
              Get<engine::HumanoidRig>(kAgents[2]).colors.shirt);
}

TEST_F(AgentRigs, WalkingAgentsRunAndStandingOnesIdle) {
    engine.RunFor(0.5);
    auto& anim = Get<engine::Animator>("Agents/Scout");
    auto& feed = Get<engine::AgentAnimator>("Agents/Scout");
    auto& agent = Get<engine::NavAgent>("Agents/Scout");
    // The local rotation is relative to the hips, so the agent's own travel and turning don't
    // count as leg swing.
    engine::Transform& leg = Find("Agents/Scout/Rig/Hips/LegL").transform();
    EXPECT_LT(anim.GetFloat("Speed"), 0.01f) << "standing: idle";

    // Standing, the legs barely move.
    float idleSwing = 0;
    const Quaternion idleStart = leg.localRotation();
    for (int i = 0; i < 30; ++i) {
        engine.RunFrames(1);
        // Keeps the widest angle seen, since a swinging leg may be back near its starting pose on
        // the last frame.
        idleSwing = std::max(idleSwing, AngleBetween(idleStart, leg.localRotation()));
    }
    EXPECT_LT(idleSwing, 5.0f);

    ASSERT_TRUE(agent.SetDestination({-4.0f, 0, -4.5f}));
    engine.RunFor(0.5);
    EXPECT_GT(agent.velocity().Magnitude(), 1.0f);
    EXPECT_GT(anim.GetFloat("Speed"), 0.5f) << "walking: running pose";
    EXPECT_FLOAT_EQ(anim.GetFloat("Speed"), feed.value());

    // Walking, the legs swing well apart within a stride.
    float runSwing = 0;
    // Taken at whatever point of the stride the leg has reached, so the swing is measured from
    // there and not from a neutral pose.
    const Quaternion runStart = leg.localRotation();
    for (int i = 0; i < 30; ++i) {
        engine.RunFrames(1);
        runSwing = std::max(runSwing, AngleBetween(runStart, leg.localRotation()));
    }
    EXPECT_GT(runSwing, 20.0f) << "the leg swings while running";

    // The other two were not sent and keep idling.
    EXPECT_LT(Get<engine::Animator>("Agents/Runner").GetFloat("Speed"), 0.01f);

    // Both must hold in the same frame: close to the goal and nearly stopped. RunUntil gives up
    // after 480 frames.
    ASSERT_TRUE(RunUntil(
        [&] { return agent.remainingDistance() < 0.05f && agent.velocity().Magnitude() < 0.05f; }, 8.0));
    // Leaves time for Speed to settle once the agent has stopped.
    engine.RunFor(1.0);
    EXPECT_LT(anim.GetFloat("Speed"), 0.05f) << "arrived: back to idle";
}

}  // namespace
