// The creature rigs and their clips: every clip moves only parts its rig has (and moves each of them),
// the events come at their moments, and the key poses go the way the motion is meant to go.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "engine/anim/creature_clips.h"
#include "engine/anim/creature_rigs.h"
#include "engine/core/scene.h"

namespace anim_test {
namespace {

using BuildFn = GameObject* (*)(Scene&, GameObject*, const std::string&, const CreatureColors&);

// Plays creature clips straight on an Animator, with no controller, and looks at what they do to
// the rig's parts. One parameterized suite checks, for each kind, that a clip's tracks match real
// parts that really move, and that events fire the right number of times at the right moment. A
// second test builds a fresh rig per table row, jumps to one moment of a clip and measures parts
// in world space. Both rely on FindPart to reach a part by bare name at any depth.
struct Kind {
    const char* name;
    BuildFn build;
    const clips::CreatureClipSet& (*clips)();
    bool footsteps;  // walk and run fire "Footstep"
};

const Kind kKinds[] = {
    {"Quadruped", &BuildQuadrupedRig, &clips::QuadrupedClips, true},
    {"Floating", &BuildFloatingRig, &clips::FloatingClips, false},
    {"Segmented", &BuildSegmentedRig, &clips::SegmentedClips, false},
    {"Stalk", &BuildStalkRig, &clips::StalkClips, true},
};

// Searches depth first and returns the first match, so a part name should be unique within a rig.
// The root itself is not tested, and a missing name gives null.
GameObject* FindPart(GameObject* root, const std::string& name) {
    for (GameObject* child : root->children()) {
        if (child->name() == name) return child;
        if (GameObject* found = FindPart(child, name)) return found;
    }
    return nullptr;
}

struct Pose {
    Vector3 position, scale;
    Quaternion rotation;
};

Pose PoseOf(const GameObject* part) {
    const Transform& t = part->transform();
    return {t.localPosition(), t.localScale(), t.localRotation()};
}

// The limits keep rounding noise from counting as motion. Any one channel is enough: position,
// scale or rotation.
bool Moved(const Pose& a, const Pose& b) {
    return (a.position - b.position).Magnitude() > 0.01f || (a.scale - b.scale).Magnitude() > 0.01f ||
           Quaternion::Angle(a.rotation, b.rotation) > 2.0f;
}

class CreatureRigTest : public AnimFixture, public ::testing::WithParamInterface<Kind> {
  protected:
    void SetUp() override {
        rig = GetParam().build(engine().activeScene(), nullptr, "Creature", CreatureColors{});
        rigAnimator = rig->AddComponent<Animator>();
        rigAnimator->OnEvent([this](std::string_view name) { heard.emplace_back(name); });
    }
    const clips::CreatureClipSet& Clips() const { return GetParam().clips(); }

    GameObject* rig = nullptr;
    Animator* rigAnimator = nullptr;
    std::vector<std::string> heard;
};

TEST_P(CreatureRigTest, EveryClipMovesEachPartItNamesAndTheRigHasThemAll) {
    std::vector<std::pair<std::string, Pose>> bind;
    for (const auto& clip : Clips().All()) {
        ASSERT_NE(clip, nullptr);
        // rfind from position 0 is a prefix test: the clip's name must begin with the kind's name.
        EXPECT_EQ(clip->name.rfind(GetParam().name, 0), 0u) << clip->name;
        for (const auto& track : clip->tracks) {
            GameObject* part = FindPart(rig, track.part);
            ASSERT_NE(part, nullptr) << clip->name << " names a part the rig lacks: " << track.part;
            // Bind poses are gathered in a pass of their own, before anything plays. Taken inside
            // the loop below, they would record poses left behind by the previous clip.
            bind.emplace_back(track.part, PoseOf(part));
        }
    }
    for (const auto& clip : Clips().All()) {
        rigAnimator->Play(clip, 0, 0, 0);
        rigAnimator->Advance(0);
        // Starts with every part the clip names; whatever is left at the end never moved visibly.
        std::vector<std::string> still;
        for (const auto& track : clip->tracks) still.push_back(track.part);
        // Sample the clip at eight points and strike off every part seen away from its bind pose.
        for (int i = 1; i <= 8 && !still.empty(); ++i) {
            // Each step falls a little short of an eighth, so eight of them end 0.0008 s before
            // the clip does and a looping clip doesn't wrap to its start.
            rigAnimator->Advance(clip->length / 8.0f - 1e-4f);
            std::erase_if(still, [&](const std::string& part) {
                // A part is listed once per track that names it, but those entries were all read
                // from the resting rig, so the first one decides.
                for (const auto& [name, pose] : bind)
                    if (name == part) return Moved(PoseOf(FindPart(rig, part)), pose);
                return false;
            });
        }
        // The message is evaluated only on failure, so front() is not called on an empty list.
        EXPECT_TRUE(still.empty()) << clip->name << " leaves " << still.front() << " where it was";
    }
}

TEST_P(CreatureRigTest, EventsFireAtTheirMoments) {
    const auto& set = Clips();
    struct Case {
        ClipPtr clip;
        std::vector<std::string> expected;  // over one play (one cycle of a looping clip)
    };
    // Kinds that walk on feet fire two steps per cycle; the others must fire none.
    const std::vector<std::string> steps =
        GetParam().footsteps ? std::vector<std::string>{"Footstep", "Footstep"} : std::vector<std::string>{};
    const Case cases[] = {
        {set.idle, {}},           {set.walk, steps}, {set.run, steps},
        {set.attack, {"Strike"}}, {set.hit, {}},     {set.death, {"Land"}},
    };
    for (const auto& c : cases) {
        heard.clear();
        rigAnimator->Play(c.clip, 0, 0, 0);
        // The 64 small steps add up to one clip length, so a looping walk is heard for one cycle:
        // two footsteps, not four.
        for (int i = 0; i < 64; ++i) rigAnimator->Advance(c.clip->length / 64.0f);
        EXPECT_EQ(heard, c.expected) << c.clip->name;
    }
    // The blow lands at a quarter of the attack: not before it, at once after it.
    heard.clear();
    rigAnimator->Play(set.attack, 0, 0, 0);
    // Stops at 0.24 of the clip; the next step reaches 0.26, so the event at 0.25 lies between the
    // two checks.
    rigAnimator->Advance(set.attack->length * 0.24f);
    EXPECT_TRUE(heard.empty());
    rigAnimator->Advance(set.attack->length * 0.02f);
    EXPECT_EQ(heard, std::vector<std::string>{"Strike"});
}

INSTANTIATE_TEST_SUITE_P(Kinds, CreatureRigTest, ::testing::ValuesIn(kKinds),
                         [](const auto& kind) { return std::string(kind.param.name); });

// Key poses, in world space from a rig standing at the origin facing +Z.
struct PoseCase {
    const char* what;
    BuildFn build;
    ClipPtr clip;
    float normalizedTime;
    // Receives the posed rig and makes its own expectations.
    std::function<void(GameObject* rig)> check;
};

class CreaturePoseTest : public AnimFixture {};

TEST_F(CreaturePoseTest, KeyPosesGoTheWayTheMotionMeans) {
    // Maps a point in the part's own space to the world. Without a point it gives the part's
    // origin; an offset such as {0, -0.48, 0} follows a spot down the limb, which shows rotation
    // the origin would hide.
    auto world = [](GameObject* rig, const char* part, Vector3 local = {}) {
        return FindPart(rig, part)->transform().TransformPoint(local);
    };
    // The checks hold the lambda above by reference, so this table must not outlive the function.
    const PoseCase cases[] = {
        {"the animal lunges head first at its strike", &BuildQuadrupedRig, clips::QuadrupedClips().attack,
         0.25f, [&](GameObject* r) { EXPECT_GT(world(r, "Head").z, 0.5f + 0.25f); }},
        {"the animal's jaw hangs open in the wind-up", &BuildQuadrupedRig, clips::QuadrupedClips().attack,
         0.12f,
         [&](GameObject* r) {
             // The two points are fixed to the jaw and to the head, so the drop between them grows
             // as the jaw turns down.
             EXPECT_LT(world(r, "Jaw", {0, 0, 0.2f}).y, world(r, "Head", {0, 0, 0.3f}).y - 0.12f);
         }},
        {"the animal lies on its side", &BuildQuadrupedRig, clips::QuadrupedClips().death, 1.0f,
         [&](GameObject* r) {
             EXPECT_LT(world(r, "Body").y, 0.3f);
             // An up axis with y under 0.1 is within about 6 degrees of level. Height alone would
             // also pass for a body that merely crouches.
             EXPECT_LT(std::abs(FindPart(r, "Body")->transform().up().y), 0.1f);
         }},
        {"the animal's front legs reach forward as the back ones push at a gallop", &BuildQuadrupedRig,
         clips::QuadrupedClips().run, 0.25f,
         [&](GameObject* r) {
             // Forward is +Z, so the front foot must be beyond 0.58 and the back one behind -0.56
             // at the same moment.
             EXPECT_GT(world(r, "LegFL", {0, -0.48f, 0}).z, 0.38f + 0.2f);
             EXPECT_LT(world(r, "LegBL", {0, -0.48f, 0}).z, -0.36f - 0.2f);
         }},
        {"the spirit raises its arms above its shoulders to wind up", &BuildFloatingRig,
         clips::FloatingClips().attack, 0.12f,
         [&](GameObject* r) {
             // The point lies below the shoulder in the arm's own space, so it can only be higher
             // in the world if the arm has swung up.
             EXPECT_GT(world(r, "ArmR", {0, -0.44f, 0}).y, world(r, "ArmR").y + 0.2f);
         }},
        {"the spirit swoops forward at its strike", &BuildFloatingRig, clips::FloatingClips().attack, 0.25f,
         [&](GameObject* r) {
             EXPECT_GT(world(r, "ArmR", {0, -0.44f, 0}).z, 0.3f);
         }},
        {"the spirit sinks to the ground and shrinks", &BuildFloatingRig, clips::FloatingClips().death, 1.0f,
         [&](GameObject* r) {
             EXPECT_LT(world(r, "Body").y, 0.4f);
             EXPECT_LT(FindPart(r, "Body")->transform().localScale().y, 0.3f);
         }},
        {"the column's top slaps down in front of its ring", &BuildSegmentedRig,
         clips::SegmentedClips().attack, 0.25f,
         [&](GameObject* r) {
             const Vector3 tip = world(r, "Tip");
             // Far forward and low together: reach alone would also fit a column that only leans.
             EXPECT_GT(tip.z, 1.0f);
             EXPECT_LT(tip.y, 1.0f);
         }},
        {"the column rears back before the slap", &BuildSegmentedRig, clips::SegmentedClips().attack, 0.12f,
         [&](GameObject* r) { EXPECT_LT(world(r, "Tip").z, -0.5f); }},
        {"the column topples forwards", &BuildSegmentedRig, clips::SegmentedClips().death, 1.0f,
         [&](GameObject* r) {
             EXPECT_LT(world(r, "Tip").y, 1.0f);
             EXPECT_GT(world(r, "Tip").z, 0.8f);
         }},
        {"the stalk snaps its head forwards at its strike", &BuildStalkRig, clips::StalkClips().attack, 0.25f,
         [&](GameObject* r) { EXPECT_GT(world(r, "Head").z, 0.5f); }},
        {"the stalk's jaws gape in the wind-up", &BuildStalkRig, clips::StalkClips().attack, 0.12f,
         [&](GameObject* r) {
             // Measured 0.3 out along each jaw, where turning the jaws opens the widest
             // difference.
             const float gap = world(r, "JawUpper", {0, 0, 0.3f}).y - world(r, "JawLower", {0, 0, 0.3f}).y;
             EXPECT_GT(gap, 0.2f);  // closed, about 0.04
         }},
        {"the stalk wilts until its head is near the ground", &BuildStalkRig, clips::StalkClips().death, 1.0f,
         [&](GameObject* r) { EXPECT_LT(world(r, "Head").y, 0.6f); }},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Adds the row's description to failures raised inside its check, which otherwise show
        // only the expectation.
        SCOPED_TRACE(c.what);
        // A new rig per row keeps one clip's pose out of the next; the counter gives the rigs
        // distinct names, Pose0, Pose1 and so on.
        GameObject* r =
            c.build(engine().activeScene(), nullptr, "Pose" + std::to_string(index++), CreatureColors{});
        auto* player = r->AddComponent<Animator>();
        player->Play(c.clip, 0, 0, 0);
        // Jumps there in a single step. The rows at 1.0 are the death clips, which hold their last
        // pose at the end.
        player->Advance(c.clip->length * c.normalizedTime);
        c.check(r);
    }
}

}  // namespace
}  // namespace anim_test
