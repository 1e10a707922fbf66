// Rigidbodies: gravity and resting, forces, constraints, kinematic pushing, run-time switches (ragdoll).
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

TEST_F(PhysicsTest, FallsUnderGravityAndComesToRestOnTheGround) {
    // Runs the same drop on a mesh ground and on the fixture's other ground; the scene is reset
    // first so that nothing carries over.
    for (bool meshGround : {true, false}) {
        engine.ResetActiveScene();
        Ground(meshGround);
        GameObject* crate = Make("Crate", {0, 5, 0});
        crate->AddComponent<BoxCollider>();
        auto* body = AddBody(crate, false);

        Step(25);  // 0.5 s of free fall: about g t^2 / 2 = 1.23 m
        // If each step updates velocity before position, 25 steps add up to 1.275 m instead of the
        // 1.226 m of the formula; the 0.06 tolerance covers that difference.
        EXPECT_NEAR(crate->transform().position().y, 5.0f - 0.5f * 9.81f * 0.25f, 0.06f) << meshGround;
        EXPECT_NEAR(body->velocity().y, -9.81f * 0.5f, 0.05f);

        Step(250);  // 5 s: landed, settled, asleep
        // The default box is 1 m tall, so resting on a ground at 0 puts its centre at 0.5.
        EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f) << meshGround;
        EXPECT_NEAR(crate->transform().position().x, 0.0f, 0.01f);
        EXPECT_LT(body->velocity().Magnitude(), 0.05f);
        EXPECT_TRUE(body->IsSleeping()) << meshGround;
        EXPECT_LT(Quaternion::Angle(crate->transform().rotation(), Quaternion::Identity()), 1.0f);
    }
}

// Flat grids that tile one rectangle collide as a single polygon; anything else stays triangles. In each
// case a ball comes to rest over (-5, -5), and the spot (7, 7) is ground at a known height or no ground
// at all (a missing cell or triangle, outside a small plane): a ball dropped there falls through.
TEST_F(PhysicsTest, MeshGroundsHoldBodiesOnlyWhereTheyHaveTriangles) {
    // Marks a case without ground at (7, 7). It is assigned and compared as the same constant, so
    // the exact float comparison further down holds.
    constexpr float kNoGround = -100;
    struct Case {
        const char* name;
        // Fills the collider after it has been added to the ground object, so each case also goes
        // through the mesh change path.
        std::function<void(MeshCollider&)> build;
        float restY;    // the ball's rest height over (-5, -5): its centre, ground + 0.5
        float groundY;  // ground height at (7, 7), or kNoGround
    };
    const Case cases[] = {
        {"plane", [](MeshCollider& m) { m.SetPlane(20, 20, 2, 2); }, 0.5f, 0},
        {"plane without the (+x, +z) cell",
         [](MeshCollider& m) {
             m.SetPlane(20, 20, 2, 2);
             // Each cell has two triangles, six indices in all. Cutting the last six from this 2 x
             // 2 grid removes the cell from (0, 0) to (10, 10), which contains (7, 7). The indices
             // are edited directly, so MarkMeshChanged has to follow.
             m.indices.resize(m.indices.size() - 6);
             m.MarkMeshChanged();
         },
         0.5f, kNoGround},
        {"plane without the far triangle of that cell",
         [](MeshCollider& m) {
             m.SetPlane(20, 20, 2, 2);
             // Only the last triangle goes, the half of the cell beyond the line x + z = 10. The
             // spot (7, 7) has x + z = 14, so it lies in the hole although half of its cell
             // remains.
             m.indices.resize(m.indices.size() - 3);
             m.MarkMeshChanged();
         },
         0.5f, kNoGround},
        {"small plane", [](MeshCollider& m) { m.SetPlane(12, 12, 1, 1); }, 0.5f, kNoGround},
        {"flat height field",
         [](MeshCollider& m) { m.SetHeightField(2, 2, 10, std::vector<float>(9, 1.0f)); }, 1.5f, 1.0f},
        // 3 x 3 samples 10 apart from (-10, -10), the (+10, +10) corner at height 2.
        {"height field with a raised corner",
         [](MeshCollider& m) {
             // The raised corner tilts only the triangle beyond x + z = 10. There the height is 2
             // * (x + z - 10) / 10, which gives 0.8 at (7, 7), while the ground under the ball at
             // (-5, -5) stays at 0.
             m.SetHeightField(2, 2, 10, {0, 0, 0, 0, 0, 0, 0, 0, 2});
         },
         0.5f, 2.0f * (7 + 7 - 10) / 10},
    };
    for (const Case& c : cases) {
        engine.ResetActiveScene();
        GameObject* ground = Make("Ground", {0, 0, 0});
        auto* mesh = ground->AddComponent<MeshCollider>();
        // Height fields start at their object's origin: centre them like the planes.
        if (std::string_view(c.name).find("height field") != std::string_view::npos)
            ground->transform().SetPosition({-10, 0, -10});
        c.build(*mesh);
        GameObject* a = Make("A", {-5, 3, -5});
        // The balls sit on layer 1, so the queries below, masked to layer 0, can hit only the
        // ground and not the ball resting on it.
        a->SetLayer(1);
        a->AddComponent<SphereCollider>();
        AddBody(a, false);
        GameObject* b = nullptr;
        // The second ball exists only where it should fall through. Its pointer later selects
        // which expectation applies at (7, 7).
        if (c.groundY == kNoGround) {
            b = Make("B", {7, 3, 7});
            b->SetLayer(1);
            b->AddComponent<SphereCollider>();
            AddBody(b, false);
        }
        Step(150);
        EXPECT_NEAR(a->transform().position().y, c.restY, 0.03f) << c.name;
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({-5.2f, 10, -5.2f}, {0, -1, 0}, hit, 100, Layers::MaskOf(0))) << c.name;
        // restY - 0.5 is the ground height, so the ray travels 10 m to a ground at 0 and 9 m to
        // one at 1.
        EXPECT_NEAR(hit.distance, 10.0f - (c.restY - 0.5f), 1e-3f) << c.name;
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f) << c.name;
        ASSERT_TRUE(Physics::SphereCast({-5.2f, 10, -5.2f}, 0.5f, {0, -1, 0}, &hit, 100, Layers::MaskOf(0)))
            << c.name;
        // The cast reports how far the sphere's centre moves, which ends one radius above the
        // ground: 9.5 m for a ground at 0, 8.5 m for one at 1.
        EXPECT_NEAR(hit.distance, 9.5f - (c.restY - 0.5f), 5e-3f) << c.name;
        // The centre is 0.6 below the surface and the radius is 0.5, leaving a 0.1 gap. An empty
        // result shows that the mesh is a thin surface with nothing solid beneath it.
        EXPECT_TRUE(Physics::OverlapSphere({-5, c.restY - 0.5f - 0.6f, -5}, 0.5f, Layers::MaskOf(0)).empty())
            << c.name;
        // With the centre 0.4 above the surface the sphere reaches 0.1 through it. The ground must
        // be reported once, however many of its triangles are touched.
        EXPECT_EQ(Physics::OverlapSphere({-5, c.restY - 0.5f + 0.4f, -5}, 0.5f, Layers::MaskOf(0)).size(), 1u)
            << c.name;
        const bool found = Physics::Raycast({7, 10, 7}, {0, -1, 0}, hit, 100, Layers::MaskOf(0));
        if (b) {
            EXPECT_FALSE(found) << c.name;
            EXPECT_LT(b->transform().position().y, -1.0f) << c.name;
        } else {
            ASSERT_TRUE(found) << c.name;
            EXPECT_NEAR(hit.distance, 10.0f - c.groundY, 1e-3f) << c.name;
        }
    }
}

TEST_F(PhysicsTest, GravityOffAndFrozenAxesHoldTheBody) {
    GameObject* floating = Make("Floating", {0, 3, 0});
    floating->AddComponent<SphereCollider>();
    // The first flag makes a body kinematic and the second, when false, turns its gravity off.
    AddBody(floating, false, false);
    GameObject* pinned = Make("Pinned", {3, 3, 0});
    pinned->AddComponent<SphereCollider>();
    auto* pin = AddBody(pinned, false);
    // Gravity stays on and a spin is set below, so the frozen axes have something to resist; x is
    // left free to show that the freeze is per axis.
    pin->constraints = kFreezePositionY | kFreezeRotation;
    pin->SetVelocity({1, 0, 0});
    pin->SetAngularVelocity({0, 5, 0});
    Step(50);
    // Exact equality is intended: a body without gravity or velocity must not drift at all.
    EXPECT_EQ(floating->transform().position(), (Vector3{0, 3, 0}));
    EXPECT_NEAR(pinned->transform().position().y, 3.0f, 1e-4f);
    EXPECT_NEAR(pinned->transform().position().x, 4.0f, 0.02f);  // still free along x: 1 m/s for 1 s
    EXPECT_LT(Quaternion::Angle(pinned->transform().rotation(), Quaternion::Identity()), 0.01f);

    // Turning gravity on at run time: it starts to fall.
    floating->GetComponent<Rigidbody>()->useGravity = true;
    // 0.2 s of fall is about 0.2 m, enough to pass below 2.9.
    Step(10);
    EXPECT_LT(floating->transform().position().y, 2.9f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityByMass) {
    struct Case {
        ForceMode mode;
        float mass;
        float amount;
        float expectedVelocity;
    };
    // Only Force and Acceleration are scaled by the 0.02 s step, and only Force and Impulse are
    // divided by mass. Force gives 100 / 2 * 0.02 = 1 m/s, Acceleration 0.2, and the last row
    // shows a light body gaining more: 1 / 0.5 = 2.
    const Case cases[] = {
        {ForceMode::Force, 2, 100, 100.0f / 2 * 0.02f},
        {ForceMode::Acceleration, 2, 10, 10.0f * 0.02f},
        {ForceMode::Impulse, 2, 10, 5.0f},
        {ForceMode::VelocityChange, 2, 3, 3.0f},
        {ForceMode::Impulse, 0.5f, 1, 2.0f},
    };
    for (const Case& c : cases) {
        engine.ResetActiveScene();
        GameObject* o = Make("Puck", {0, 0, 0});
        o->AddComponent<SphereCollider>();
        auto* rb = AddBody(o, false, false);
        rb->angularDrag = 0;
        // This step runs the body with its initial mass, so the assignment below is a change at
        // run time and not part of the setup.
        Step();
        rb->mass = c.mass;  // a run-time mass change applies before the force
        rb->AddForce({c.amount, 0, 0}, c.mode);
        Step();
        EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-3f) << static_cast<int>(c.mode) << " " << c.mass;
        Step();  // a force lasts one step only
        EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-3f);
    }
}

TEST_F(PhysicsTest, DragSlowsTheBody) {
    GameObject* o = Make("Puck", {0, 0, 0});
    o->AddComponent<SphereCollider>();
    auto* rb = AddBody(o, false, false);
    rb->drag = 1.0f;
    rb->SetVelocity({10, 0, 0});
    // Decay by v * (1 - drag dt) would give 10 * 0.98^50 = 3.64 instead, which falls outside the
    // tolerance below.
    Step(50);
    // v / (1 + drag dt) per step, for 1 s: 10 / 1.02^50 = 3.72
    EXPECT_NEAR(rb->velocity().x, 10.0f / std::pow(1.02f, 50.0f), 0.05f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesDynamicBodies) {
    Ground(false);
    GameObject* crate = Make("Crate", {2, 0.5f, 0});
    crate->AddComponent<BoxCollider>();
    AddBody(crate, false);
    GameObject* pusher = Make("Pusher", {-2, 0.5f, 0});
    pusher->AddComponent<BoxCollider>();
    auto* kin = AddBody(pusher, true);
    // Lets the crate settle first, so that any later movement comes from the pusher.
    Step(20);
    const float start = crate->transform().position().x;
    EXPECT_NEAR(start, 2.0f, 0.01f);
    for (int i = 0; i < 150; ++i) {
        // The target is taken from the current position, so the steps add up only if each move is
        // completed: -2 + 150 * 0.03 = 2.5. The facing sides start 3 m apart and meet after about
        // 100 steps.
        kin->MovePosition(pusher->transform().position() + Vector3{0.03f, 0, 0});  // 1.5 m/s
        Step();
    }
    EXPECT_NEAR(pusher->transform().position().x, 2.5f, 1e-3f);
    // The pusher's front face ends at x = 3, which puts a touching crate's centre at 3.5; the
    // lower bound leaves room for some overlap or tilt.
    EXPECT_GT(crate->transform().position().x, 3.3f);            // pushed ahead of the pusher's front face
    EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-5f);  // gravity does not move kinematic bodies
}

TEST_F(PhysicsTest, PlacingADynamicBodyByItsTransformTeleportsIt) {
    GameObject* o = Make("Ball", {0, 0, 0});
    o->AddComponent<SphereCollider>();
    auto* rb = AddBody(o, false, false);
    rb->SetVelocity({0, 0, 1});
    Step();
    // Set after a step has already run, so the simulation has to adopt the new position instead of
    // writing its own back over it.
    o->transform().SetPosition({10, 10, 10});
    Step();
    EXPECT_NEAR(o->transform().position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(o->transform().position().z, 10.02f, 1e-3f);  // velocity kept
    // On a dynamic body the move is also a jump, covering 15 m within the next step.
    rb->MovePosition({-5, 0, 0});
    Step();
    EXPECT_NEAR(o->transform().position().x, -5.0f, 1e-4f);
}

// A two-bone chain: kinematic while animated, then dynamic when the character dies, then kinematic again.
TEST_F(PhysicsTest, RagdollBonesSwitchFromKinematicToDynamic) {
    Ground(false);
    GameObject* hips = Make("Hips", {0, 2, 0});
    hips->AddComponent<BoxCollider>()->size = {0.6f, 0.4f, 0.4f};
    auto* hipsBody = AddBody(hips, true);
    // The chest is a child of the hips but has a body of its own, so its pose can come from the
    // hierarchy or from the simulation, depending on isKinematic.
    GameObject* chest = Make("Chest", {0, 2.6f, 0}, hips);
    chest->AddComponent<CapsuleCollider>()->height = 0.6f;
    chest->GetComponent<CapsuleCollider>()->radius = 0.2f;
    auto* chestBody = AddBody(chest, true);
    Step(20);
    EXPECT_EQ(hips->transform().position(), (Vector3{0, 2, 0}));
    EXPECT_NEAR(chest->transform().position().y, 2.6f, 1e-5f);
    // A collider belongs to the body on its own object before one on a parent.
    EXPECT_EQ(chest->GetComponent<CapsuleCollider>()->attachedRigidbody(), chestBody);

    // The animation moves the kinematic hips; the chest, a child, goes along.
    hips->transform().SetPosition({1, 2, 0});
    // The chest's body is not moved directly here; it must follow its transform, which the parent
    // has changed.
    Step();
    EXPECT_NEAR(chest->transform().position().x, 1.0f, 1e-5f);

    // Animated by MovePosition at 1 m/s along x: the bones hand that velocity on when they go limp.
    for (int i = 0; i < 5; ++i) {
        // 0.02 m per 0.02 s step is 1 m/s. Five such steps take the hips from x = 1 to 1.1.
        hipsBody->MovePosition(hips->transform().position() + Vector3{0.02f, 0, 0});
        Step();
    }
    // Both bones are switched before the next step, so neither spends a step dynamic while the
    // other is still kinematic.
    hipsBody->isKinematic = false;
    chestBody->isKinematic = false;
    Step();
    EXPECT_NEAR(hipsBody->velocity().x, 1.0f, 0.05f);
    EXPECT_LT(hipsBody->velocity().y, 0.0f);
    Step(150);
    // The hips box is 0.4 high, so lying flat puts its centre at 0.2.
    EXPECT_NEAR(hips->transform().position().y, 0.2f, 0.03f);  // lying on the ground
    EXPECT_GT(chest->transform().position().y, 0.15f);  // on the ground or on the hips, not through them
    EXPECT_LT(chest->transform().position().y, 1.0f);
    // The hips were released at x = 1.1, so passing 1.2 shows that the inherited velocity carried
    // them on.
    EXPECT_GT(hips->transform().position().x, 1.2f);

    // Kinematic again: the bones stay where they are.
    hipsBody->isKinematic = true;
    chestBody->isKinematic = true;
    // The reference position is read one step after the switch, once the change has taken effect.
    Step();
    const Vector3 hipsAt = hips->transform().position();
    Step(20);
    EXPECT_EQ(hips->transform().position(), hipsAt);
}

TEST_F(PhysicsTest, CollidersJoinAndLeaveBodies) {
    GameObject* root = Make("Root", {0, 5, 0});
    GameObject* arm = Make("Arm", {1, 5, 0}, root);
    auto* armBox = arm->AddComponent<BoxCollider>();
    // Without a body on its object or a parent, the collider reports none.
    EXPECT_EQ(armBox->attachedRigidbody(), nullptr);
    auto* rb = AddBody(root, false);
    // Attachment changes as soon as the body is added, and again when it is disabled below; no
    // step is needed in between.
    EXPECT_EQ(armBox->attachedRigidbody(), rb);
    Step(10);
    EXPECT_LT(arm->transform().position().y, 5.0f);  // falls with the body
    rb->SetEnabled(false);
    EXPECT_EQ(armBox->attachedRigidbody(), nullptr);
    const Vector3 at = arm->transform().position();
    Step(10);
    // Once the body is disabled nothing moves the arm, so its position must match exactly.
    EXPECT_EQ(arm->transform().position(), at);
}

TEST_F(PhysicsTest, IgnoredLayersFallThroughEachOther) {
    Layers::SetLayerName(10, "Debris");
    const int debris = Layers::NameToLayer("Debris");
    ASSERT_EQ(debris, 10);
    world().IgnoreLayerCollision(debris, Layers::kDefault);
    // The pair was set in the opposite order, so this checks that the rule is symmetric. The water
    // check shows that other pairs are untouched.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::kDefault, debris));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(Layers::kDefault, Layers::kWater));
    Ground(false);
    GameObject* rock = Make("Rock", {0, 2, 0});
    rock->AddComponent<SphereCollider>();
    AddBody(rock, false);
    GameObject* dust = Make("Dust", {3, 2, 0});
    dust->SetLayer(debris);
    dust->AddComponent<SphereCollider>();
    AddBody(dust, false);
    Step(100);
    // The rock stays on the default layer and lands, which proves the ground is solid for layers
    // that are not ignored.
    EXPECT_NEAR(rock->transform().position().y, 0.5f, 0.03f);
    EXPECT_LT(dust->transform().position().y, -5.0f);
}

TEST_F(PhysicsTest, ScaledShapesAndChangedFields) {
    Ground(false);
    GameObject* big = Make("Big", {0, 3, 0});
    big->transform().SetLocalScale({2, 2, 2});
    auto* box = big->AddComponent<BoxCollider>();
    AddBody(big, false);
    Step(150);
    // A 1 m box scaled by 2 is 2 m tall, so its centre rests at 1.
    EXPECT_NEAR(big->transform().position().y, 1.0f, 0.03f);
    box->size = {1, 2, 1};  // now 4 tall
    // The body has probably settled by now, and a sleeping body might not react to its new shape.
    // The taller box reaches 1 m into the ground and must be pushed up until its centre is at 2.
    big->GetComponent<Rigidbody>()->WakeUp();
    Step(100);
    EXPECT_NEAR(big->transform().position().y, 2.0f, 0.05f);
}

TEST_F(PhysicsTest, SleepAndWakeUp) {
    GameObject* o = Make("Ball", {0, 10, 0});
    o->AddComponent<SphereCollider>();
    auto* rb = AddBody(o, false);
    Step();
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    // Gravity is on, so the ball stays up only because it sleeps. The tolerance allows for the few
    // millimetres fallen in the step before Sleep.
    Step(10);
    EXPECT_NEAR(o->transform().position().y, 10.0f, 0.01f);
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
    Step(10);
    EXPECT_LT(o->transform().position().y, 9.9f);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Two engines fed the same scene and steps end in exactly the same state.
TEST(PhysicsDeterminism, SameInputsGiveTheSameResult) {
    // The engine is local to the lambda, so each run starts from a new one and only the copied
    // floats outlive it.
    auto run = [] {
        Engine engine;
        Scene& scene = engine.activeScene();
        scene.CreateObject("Ground")->AddComponent<MeshCollider>()->SetPlane(30, 30, 3, 3);
        std::vector<GameObject*> pile;
        for (int i = 0; i < 12; ++i) {
            GameObject* o = scene.CreateObject("Piece");
            // The x offsets cycle through 0, 0.3 and 0.6 and the pieces are tilted, so the stack
            // lands unevenly and produces many contacts, where any difference in order would show.
            o->transform().SetPosition(
                {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0});
            o->transform().SetRotation(Quaternion::Euler(0, 17.0f * static_cast<float>(i), 5));
            if (i % 2) {
                o->AddComponent<BoxCollider>();
            } else {
                o->AddComponent<SphereCollider>();
            }
            o->AddComponent<Rigidbody>();
            pile.push_back(o);
        }
        for (int i = 0; i < 150; ++i) engine.Frame(Time::kFixedDelta);
        std::vector<float> state;
        for (GameObject* o : pile) {
            const Vector3 p = o->transform().position();
            const Quaternion q = o->transform().rotation();
            state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return state;
    };
    const auto first = run();
    const auto second = run();
    // Compares every float exactly; a tolerance would hide small divergence that grows over longer
    // runs.
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace physics_test
