// Layers, raycasts and overlap queries against a small fixed layout; scene files that set physics fields.
#include <algorithm>
#include <memory>

#include "engine/scene/json_scene_loader.h"
#include "physics_fixture.h"
#include "tests/support/test_support.h"

namespace physics_test {
namespace {

// The lookups fail softly: an unknown or empty name gives -1, and an index past the table gives an
// empty name.
TEST(Layers, NamesAndMasks) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("TransparentFX"), 1);
    EXPECT_EQ(Layers::NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(Layers::NameToLayer("Water"), 4);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    EXPECT_EQ(Layers::NameToLayer("Nowhere"), -1);
    EXPECT_EQ(Layers::NameToLayer(""), -1);
    EXPECT_EQ(Layers::LayerToName(4), "Water");
    EXPECT_EQ(Layers::LayerToName(40), "");

    EXPECT_FALSE(Layers::SetLayerName(0, "Floor"));  // built-in names stay
    EXPECT_FALSE(Layers::SetLayerName(32, "Past the end"));
    EXPECT_TRUE(Layers::SetLayerName(8, "Player"));
    EXPECT_TRUE(Layers::SetLayerName(12, "Enemy"));
    EXPECT_EQ(Layers::NameToLayer("Player"), 8);
    EXPECT_EQ(Layers::LayerToName(12), "Enemy");
    // Each known name adds its own bit and an unknown one adds nothing, so the mask here is 256 +
    // 4096 = 4352.
    EXPECT_EQ(Layers::GetMask({"Player", "Enemy", "Unknown"}), (1u << 8) | (1u << 12));
    EXPECT_EQ(Layers::kDefaultRaycastLayers & Layers::MaskOf(Layers::kIgnoreRaycast), 0u);
}

// Ground (mesh, top at 0); a wall box at z = 5; a trigger ball at x = 3; a capsule on "Ignore Raycast"
// at x = -3; an "Enemy" crate body at z = 10 with a child box at z = 12.
class QueryTest : public PhysicsTest {
  protected:
    // Creation order is part of the layout, since OverlapTable expects its results in that order.
    // The ball, pole, crate and lid keep their default shapes, and the expected distances rely on
    // those reaching 0.5 from the centre along z.
    void SetUp() override {
        Layers::SetLayerName(12, "Enemy");
        Ground();
        GameObject* wall = Make("Wall", {0, 1, 5});
        // The wall spans x -1 to 1, y 0 to 2 and z 4.5 to 5.5; most expected numbers below come
        // from these faces.
        wall->AddComponent<BoxCollider>()->size = {2, 2, 1};
        GameObject* ball = Make("Ball", {3, 1, 5});
        AddTrigger<SphereCollider>(ball);
        GameObject* pole = Make("Pole", {-3, 1, 5});
        pole->SetLayer(Layers::kIgnoreRaycast);
        pole->AddComponent<CapsuleCollider>();
        GameObject* crate = Make("Crate", {0, 1, 10});
        crate->SetLayer(12);
        crate->AddComponent<BoxCollider>();
        // Kinematic, so gravity doesn't pull the crate away in the test that steps the world.
        AddBody(crate, true);
        // Make sets a world position after parenting, so the lid stands at z = 12, which is 2
        // ahead of the crate. It gets no rigidbody of its own and belongs to the crate's.
        GameObject* lid = Make("Lid", {0, 1, 12}, crate);
        lid->SetLayer(12);
        lid->AddComponent<BoxCollider>();
    }
    // Keeps order and duplicates, so comparing the result also catches a collider that is listed
    // twice or out of place.
    static std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
        std::vector<std::string> out;
        for (Collider* c : colliders) out.push_back(c->gameObject().name());
        return out;
    }
};

TEST_F(QueryTest, RaycastTable) {
    struct Case {
        Vector3 origin, direction;
        float maxDistance;
        LayerMask mask;
        bool triggers;
        const char* expected;  // "" for no hit
        float distance;
        Vector3 normal;
    };
    const LayerMask all = Layers::kAll;
    const LayerMask standard = Layers::kDefaultRaycastLayers;
    // Distances run from the origin to the near face: 5 - 0.5 = 4.5 for the wall, which a ray of
    // length 4.4 doesn't reach. Masking out layer 0 removes both ground and wall and leaves the
    // crate at 10 - 0.5 = 9.5. Coming back from z = 20, the lid's far face at 12.5 is met after
    // 7.5. A zero direction hits nothing.
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, 1}, 100, standard, true, "Wall", 4.5f, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 2}, 100, standard, true, "Wall", 4.5f, {0, 0, -1}},  // direction normalised
        {{0, 1, 0}, {0, 0, 1}, 4.4f, standard, true, "", 0, {}},
        {{0, 1, 0}, {0, 0, 1}, Physics::kInfinity, standard, true, "Wall", 4.5f, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, 100, ~Layers::MaskOf(0), true, "Crate", 9.5f, {0, 0, -1}},  // past the wall
        {{0, 5, 0}, {0, -1, 0}, 100, standard, true, "Ground", 5.0f, {0, 1, 0}},
        {{0, 5, 0}, {0, -1, 0}, 100, Layers::MaskOf(12), true, "", 0, {}},
        {{3, 1, 0}, {0, 0, 1}, 100, standard, true, "Ball", 4.5f, {0, 0, -1}},
        {{3, 1, 0}, {0, 0, 1}, 100, standard, false, "", 0, {}},
        {{-3, 1, 0}, {0, 0, 1}, 100, standard, true, "", 0, {}},
        {{-3, 1, 0}, {0, 0, 1}, 100, all, true, "Pole", 4.5f, {0, 0, -1}},
        {{0, 1, 20}, {0, 0, -1}, 100, all, true, "Lid", 7.5f, {0, 0, 1}},  // a child box of the body
        {{5, 1, 0}, {0, 0, 1}, 100, all, true, "", 0, {}},
        {{0, 1, 0}, {0, 0, 0}, 100, all, true, "", 0, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, c.direction, c.maxDistance, c.mask, &hit, c.triggers);
        EXPECT_EQ(found, c.expected[0] != '\0') << "case " << index;
        // The hit is read only when a hit was both found and expected; a mismatch has already
        // failed above, and the collider may not be set.
        if (found && c.expected[0]) {
            EXPECT_EQ(hit.collider->gameObject().name(), c.expected) << "case " << index;
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << "case " << index;
            EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-3f) << "case " << index;
            EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-3f) << "case " << index;
            EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-3f) << "case " << index;
            // The direction has to be normalised here too: for {0, 0, 2} the plain product would
            // put the point at z = 9 instead of 4.5.
            const Vector3 expectedPoint = c.origin + c.direction.Normalized() * c.distance;
            EXPECT_LT(Vector3::Distance(hit.point, expectedPoint), 1e-3f) << "case " << index;
        }
        ++index;
    }
    RaycastHit lid;
    // The hit names the lid's collider, but its rigidbody is the one on the parent crate.
    ASSERT_TRUE(Physics::Raycast({0, 1, 20}, {0, 0, -1}, lid, 100, Layers::kAll));
    EXPECT_EQ(lid.rigidbody(), scene().Find("Crate")->GetComponent<Rigidbody>());
}

TEST_F(QueryTest, RaycastAllIsSortedOncePerCollider) {
    // Starting at z = -5 adds 5 to each distance from the origin: 4.5, 9.5 and 11.5 become 9.5,
    // 14.5 and 16.5. The ray also leaves each box at its back, which must not add a second entry.
    auto hits = Physics::RaycastAll({0, 1, -5}, {0, 0, 1}, 100, Layers::kAll);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.collider->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"Wall", "Crate", "Lid"}));
    // Fatal on purpose, because the lines below index three hits.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[0].distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 14.5f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 16.5f, 1e-3f);
}

TEST_F(QueryTest, QueriesSeeTransformMovesAtOnce) {
    GameObject* wall = scene().Find("Wall");
    // No step runs between this move and the raycast, so the query itself has to pick up the new
    // transform. The front face is now at 2 - 0.5 = 1.5.
    wall->transform().SetPosition({0, 1, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
    // Disabling also counts without a step; the ray then goes on to the crate behind.
    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 100, Layers::kAll));
    EXPECT_EQ(hit.collider->gameObject().name(), "Crate");
}

TEST_F(QueryTest, ChildCollidersFollowTheirBones) {
    // The crate's lid is a child collider of the crate's body; animating it moves that part of the body.
    GameObject* lid = scene().Find("Crate/Lid");
    ASSERT_NE(lid, nullptr);
    // The crate is at {0, 1, 10} and unrotated, so the lid's world position becomes {0, 4, 12}.
    lid->transform().SetLocalPosition({0, 3, 2});
    Step();
    // A lid left at its old height would be hit at 7.5, just inside 7.6, while the crate's face at
    // 9.5 stays out of reach. A miss therefore shows that the old shape is gone.
    EXPECT_FALSE(Physics::Raycast({0, 1, 20}, {0, 0, -1}, 7.6f, Layers::kAll));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 4, 20}, {0, 0, -1}, hit, 100, Layers::kAll));
    EXPECT_EQ(hit.collider, lid->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

TEST_F(QueryTest, OverlapTable) {
    struct Case {
        bool box;
        Vector3 center;
        Vector3 extent;  // radius in x for spheres, half extents for boxes
        Quaternion rotation;
        LayerMask mask;
        bool triggers;
        std::vector<std::string> expected;  // in creation order
    };
    const LayerMask all = Layers::kAll;
    // The sphere at {1.5, 1, 5} with radius 2 dips below the ground and reaches both wall and
    // ball. The one at {1.4, 2.4, 5} is about 0.57 from the wall's edge at {1, 2}, more than its
    // radius of 0.5. The turned box covers x from -3.2 to -0.8, enough for the pole, which ends at
    // -2.5, and the wall, which starts at -1.
    const Case cases[] = {
        {false, {0, 1, 5}, {0.5f, 0, 0}, {}, all, true, {"Wall"}},
        {false, {1.5f, 1, 5}, {2.0f, 0, 0}, {}, all, true, {"Ground", "Wall", "Ball"}},
        {false, {1.5f, 1, 5}, {2.0f, 0, 0}, {}, all, false, {"Ground", "Wall"}},
        {false, {0, 3, 5}, {0.9f, 0, 0}, {}, all, true, {}},        // above the wall, not touching
        {false, {1.4f, 2.4f, 5}, {0.5f, 0, 0}, {}, all, true, {}},  // by the wall's edge: bounds only
        {false, {0, 1, 11}, {1.5f, 0, 0}, {}, Layers::MaskOf(12), true, {"Crate", "Lid"}},
        {false, {0, 1, 11}, {1.5f, 0, 0}, {}, Layers::MaskOf(0), true, {"Ground"}},
        {true, {0, 1, 5}, {0.1f, 0.1f, 0.1f}, {}, all, true, {"Wall"}},
        {true, {-1.5f, 1, 5}, {1.6f, 0.2f, 0.2f}, {}, all, true, {"Wall", "Pole"}},
        {true, {-1.5f, 1, 5}, {1.6f, 0.2f, 0.2f}, {}, Layers::kDefaultRaycastLayers, true, {"Wall"}},
        // A thin box across the gap between wall and pole misses both unless turned along x.
        {true, {-2, 1, 5}, {0.05f, 0.05f, 1.2f}, {}, all, true, {}},
        {true, {-2, 1, 5}, {0.05f, 0.05f, 1.2f}, Quaternion::Euler(0, 90, 0), all, true, {"Wall", "Pole"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Spheres use only extent.x and ignore the rotation.
        const auto found = c.box ? Physics::OverlapBox(c.center, c.extent, c.rotation, c.mask, c.triggers)
                                 : Physics::OverlapSphere(c.center, c.extent.x, c.mask, c.triggers);
        EXPECT_EQ(Names(found), c.expected) << "case " << index;
        ++index;
    }
}

TEST_F(QueryTest, SphereCastHitsWhatARayMisses) {
    // A ray at x = 1.2 passes beside the wall (half width 1); a sphere of radius 0.5 does not.
    EXPECT_FALSE(Physics::Raycast({1.2f, 1, 0}, {0, 0, 1}, 6.0f, Layers::MaskOf(0)));
    RaycastHit hit;
    // The sphere touches the wall's vertical edge at x = 1, which is 0.2 to the side of its path.
    // Its centre is then sqrt(0.25 - 0.04), about 0.46, before the face, so the distance is about
    // 4.04. At height 1 it clears the ground, which shares layer 0.
    ASSERT_TRUE(Physics::SphereCast({1.2f, 1, 0}, 0.5f, {0, 0, 1}, &hit, 6.0f, Layers::MaskOf(0)));
    EXPECT_EQ(hit.collider->gameObject().name(), "Wall");
    EXPECT_GT(hit.distance, 4.0f);
    EXPECT_LT(hit.distance, 4.5f);
}

TEST_F(PhysicsTest, SceneFilesSetPhysicsFields) {
    // The scene text names its components by type, so the physics types are registered before it
    // is loaded.
    RegisterPhysicsComponents();
    tavrin::test::TempDir dir;
    JsonSceneLoader loader(dir.Path());
    // The two triangles form a 20 x 20 ground at height 0. The capsule's centre lies half its
    // height above the barrel's origin, so its lower tip is at the origin.
    const char* text = R"({"name": "Yard", "objects": [
        {"name": "Ground", "components": [{"type": "MeshCollider", "fields": {
            "vertices": [[-10, 0, -10], [10, 0, -10], [-10, 0, 10], [10, 0, 10]],
            "indices": [0, 2, 1, 1, 2, 3]}}]},
        {"name": "Zone", "position": [0, 0.5, 0], "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [4, 1, 4]}}]},
        {"name": "Barrel", "position": [0, 4, 0], "layer": 3, "components": [
            {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1.0, "direction": 1,
                                                    "center": [0, 0.5, 0]}},
            {"type": "Rigidbody", "fields": {"mass": 20, "drag": 0.1, "constraints": 112}}]}
    ]})";
    std::string error;
    auto prepared = loader.PrepareText("Yard", text, error);
    ASSERT_TRUE(prepared) << error;
    Scene& yard = engine.ResetActiveScene("Yard");
    yard.BeginBuild();
    ASSERT_TRUE(loader.Build(yard, prepared, error)) << error;
    yard.EndBuild();

    GameObject* barrel = yard.Find("Barrel");
    ASSERT_NE(barrel, nullptr);
    auto* rb = barrel->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass, 20.0f);
    // The file gives the constraints as a plain number: 112 must equal the freeze-rotation flags,
    // which keep the barrel upright for the last check.
    EXPECT_EQ(rb->constraints, kFreezeRotation);
    // Added before the first step, so it is there to hear the barrel arrive. The zone has no
    // rigidbody; the barrel's is what lets the pair report.
    auto* zone = yard.Find("Zone")->AddComponent<Recorder>();
    // At 0.02 s a step this is 3 s, while a free fall of 4 m takes about 0.9 s, which leaves time
    // to settle.
    Step(150);
    // Resting on its lower cap: the centre (0.5 above the origin) is half the height above the ground.
    EXPECT_NEAR(barrel->transform().position().y, 0.0f, 0.03f);
    EXPECT_EQ(zone->Count("Enter", "Barrel"), 1);
    EXPECT_LT(Quaternion::Angle(barrel->transform().rotation(), Quaternion::Identity()), 0.1f);
}

}  // namespace
}  // namespace physics_test
