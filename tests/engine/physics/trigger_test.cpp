// Trigger events: enter, stay per fixed step, exit by motion; enabling, disabling, destroying and
// handlers that change the world while events are delivered.
#include "physics_fixture.h"

namespace physics_test {
namespace {

using Lines = std::vector<std::string>;

// A static 2 x 2 x 2 trigger zone at the origin and a kinematic ball that comes and goes.
class TriggerTest : public PhysicsTest {
  protected:
    void SetUp() override {
        zone = Make("Zone", {0, 0, 0});
        zoneBox = AddTrigger<BoxCollider>(zone);
        zoneBox->size = {2, 2, 2};
        zoneLog = zone->AddComponent<Recorder>();
        ball = Make("Ball", {10, 0, 0});
        ballShape = ball->AddComponent<SphereCollider>();
        ballBody = AddBody(ball, true);
        ballLog = ball->AddComponent<Recorder>();
    }
    GameObject* zone = nullptr;
    BoxCollider* zoneBox = nullptr;
    Recorder* zoneLog = nullptr;
    GameObject* ball = nullptr;
    SphereCollider* ballShape = nullptr;
    Rigidbody* ballBody = nullptr;
    Recorder* ballLog = nullptr;
};

TEST_F(TriggerTest, EnterStayEachStepThenExitByMotion) {
    Step(3);
    EXPECT_TRUE(zoneLog->log.empty());

    ballBody->MovePosition({0.5f, 0, 0});
    Step();
    EXPECT_EQ(zoneLog->log, (Lines{"Enter:Ball"}));
    EXPECT_EQ(ballLog->log, (Lines{"Enter:Zone"}));
    EXPECT_EQ(ball->transform().position(), (Vector3{0.5f, 0, 0}));

    Step(10);
    EXPECT_EQ(zoneLog->Count("Stay", "Ball"), 10);
    EXPECT_EQ(ballLog->Count("Stay", "Zone"), 10);
    EXPECT_TRUE(world().IsOverlapping(*zoneBox, *ballShape));

    // Stay counts follow fixed steps, not frames: a 0.1 s frame is 5 steps, and a second of headless
    // 1/60 s frames is 50.
    zoneLog->Clear();
    engine.Frame(0.1f);
    EXPECT_EQ(zoneLog->Count("Stay", "Ball"), 5);
    zoneLog->Clear();
    engine.RunFor(1.0);
    EXPECT_EQ(zoneLog->Count("Stay", "Ball"), 50);
    EXPECT_EQ(zoneLog->log.size(), 50u);

    ballBody->MovePosition({5, 0, 0});
    Step(3);
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Exit:Ball"}));
    EXPECT_EQ(ballLog->Changes(), (Lines{"Enter:Zone", "Exit:Zone"}));
    EXPECT_EQ(world().overlapCount(), 0u);
}

TEST_F(TriggerTest, OverlapsAreShapesNotBounds) {
    // A ball at the zone's corner, inside its bounding box corner region but outside the sphere's reach
    // of the box: (1.4, 1.4, 1.4) is 0.69 from the corner, more than the radius.
    ballBody->MovePosition({1.4f, 1.4f, 1.4f});
    Step(2);
    EXPECT_TRUE(zoneLog->log.empty());
    ballBody->MovePosition({1.2f, 1.2f, 1.2f});  // 0.35 from the corner: overlapping
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));
}

TEST_F(TriggerTest, TransformMovesOfKinematicAndStaticCollidersCount) {
    // The kinematic ball moved by its transform.
    ball->transform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));
    // The static zone carried away by its transform.
    zone->transform().SetPosition({0, 20, 0});
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball", "Exit:Ball"}));
}

TEST_F(TriggerTest, EnablingWhileOverlappingEntersAndDisablingSendsNoExit) {
    ball->transform().SetPosition({0, 0, 0});
    zoneBox->SetEnabled(false);
    Step(3);
    EXPECT_TRUE(zoneLog->log.empty());

    zoneBox->SetEnabled(true);
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));

    zoneBox->SetEnabled(false);
    Step(3);
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));
    EXPECT_EQ(ballLog->Changes(), (Lines{"Enter:Zone"}));
    EXPECT_EQ(world().overlapCount(), 0u);

    // Deactivating the other side's object is silent too, and activating it enters again.
    zoneBox->SetEnabled(true);
    Step();
    ball->SetActive(false);
    Step(2);
    ball->SetActive(true);
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball", "Enter:Ball", "Enter:Ball"}));
    EXPECT_EQ(ballLog->Changes(), (Lines{"Enter:Zone", "Enter:Zone", "Enter:Zone"}));
}

TEST_F(TriggerTest, CreatedWhileOverlappingEnters) {
    ball->transform().SetPosition({0, 0, 0});
    Step();
    zoneLog->Clear();
    GameObject* late = Make("Late", {0.5f, 0, 0});
    late->AddComponent<CapsuleCollider>()->height = 1;
    AddBody(late, false, false);
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Late"}));
}

TEST_F(TriggerTest, DestroyedColliderLeavesSilently) {
    ball->transform().SetPosition({0, 0, 0});
    Step(2);
    scene().Destroy(ball);
    Step(3);
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));
    EXPECT_EQ(world().overlapCount(), 0u);

    // Destroying only the collider component is silent as well.
    GameObject* other = Make("Other", {0, 0, 0});
    auto* shape = other->AddComponent<SphereCollider>();
    AddBody(other, true);
    Step();
    scene().Destroy(shape);
    Step(2);
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball", "Enter:Other"}));
}

TEST_F(TriggerTest, HandlerDestroyingTheOtherObject) {
    Lines heard;
    ballLog->sink = &heard;
    GameObject* second = Make("Second", {10, 0, 0});
    second->AddComponent<SphereCollider>();
    auto* secondBody = AddBody(second, true);
    second->AddComponent<Recorder>()->sink = &heard;
    zoneLog->sink = &heard;
    zoneLog->onEvent = [&](const char* kind, Collider& other) {
        if (std::string(kind) == "Enter") scene().Destroy(&other.gameObject());
    };
    ballBody->MovePosition({0, 0, 0});
    secondBody->MovePosition({0.3f, 0, 0});
    Step();
    // The zone hears both enters; the objects being destroyed hear nothing more.
    EXPECT_EQ(heard, (Lines{"Zone Enter:Ball", "Zone Enter:Second"}));
    Step(3);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(world().overlapCount(), 0u);
    EXPECT_EQ(scene().Find("Ball"), nullptr);
    EXPECT_EQ(scene().Find("Second"), nullptr);
}

TEST_F(TriggerTest, HandlerDestroyingItsOwnObject) {
    Lines heard;
    GameObject* second = Make("Second", {0.3f, 0, 0});
    second->AddComponent<SphereCollider>();
    AddBody(second, true);
    second->AddComponent<Recorder>()->sink = &heard;
    zoneLog->sink = &heard;
    ballLog->sink = &heard;
    zone->AddComponent<Recorder>()->sink = &heard;  // a second receiver on the zone object
    zoneLog->onEvent = [&](const char*, Collider&) { scene().Destroy(zone); };
    ballBody->MovePosition({0, 0, 0});
    Step(3);
    // The first event reaches the first receiver only; nothing follows, and no exit comes later.
    EXPECT_EQ(heard, (Lines{"Zone Enter:Ball"}));
    EXPECT_EQ(scene().Find("Zone"), nullptr);
    EXPECT_EQ(world().overlapCount(), 0u);
}

TEST_F(TriggerTest, HandlerDisablingTheTrigger) {
    zoneLog->onEvent = [&](const char*, Collider&) { zoneBox->SetEnabled(false); };
    auto* second = zone->AddComponent<Recorder>();
    ballBody->MovePosition({0, 0, 0});
    Step(3);
    EXPECT_EQ(zoneLog->log, (Lines{"Enter:Ball"}));
    EXPECT_TRUE(second->log.empty());
    EXPECT_TRUE(ballLog->log.empty());
    // Enabled again while still overlapping: a fresh enter.
    zoneLog->onEvent = nullptr;
    zoneBox->SetEnabled(true);
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball", "Enter:Ball"}));
}

TEST_F(TriggerTest, DisabledComponentsStillHearTriggers) {
    zoneLog->SetEnabled(false);
    ball->transform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));
}

// Components hear the trigger hooks their type overrides, whether it declares them itself, inherits them,
// or (without ENGINE_COMPONENT) is assumed to override all of them.
class EnterExitOnly : public Component {
    ENGINE_COMPONENT(EnterExitOnly)
  public:
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
};
class InheritedRecorder : public Recorder {
    ENGINE_COMPONENT(InheritedRecorder)
};
class UndeclaredStays : public Component {
  public:
    std::string_view TypeName() const override { return "UndeclaredStays"; }
    int stays = 0;
    void OnTriggerStay(Collider&) override { ++stays; }
};

TEST_F(TriggerTest, EachComponentHearsTheHooksItsTypeOverrides) {
    auto* enterExit = ball->AddComponent<EnterExitOnly>();
    auto* undeclared = ball->AddComponent<UndeclaredStays>();
    auto* inherited = zone->AddComponent<InheritedRecorder>();
    // A listener added from inside a callback hears the events after it.
    Recorder* late = nullptr;
    zoneLog->onEvent = [&](const char* kind, Collider&) {
        if (std::string(kind) == "Enter" && !late) late = zone->AddComponent<Recorder>();
    };
    ballBody->MovePosition({0.5f, 0, 0});
    Step();
    ASSERT_NE(late, nullptr);
    Step(4);
    EXPECT_EQ(enterExit->enters, 1);
    EXPECT_EQ(undeclared->stays, 4);
    EXPECT_EQ(inherited->Count("Enter", "Ball"), 1);
    EXPECT_EQ(inherited->Count("Stay", "Ball"), 4);
    EXPECT_EQ(zoneLog->Count("Stay", "Ball"), 4);
    EXPECT_EQ(ballLog->Count("Stay", "Zone"), 4);
    EXPECT_EQ(late->Count("Stay", "Ball"), 4);
    ballBody->MovePosition({5, 0, 0});
    Step();
    EXPECT_EQ(enterExit->exits, 1);
    EXPECT_EQ(undeclared->stays, 4);
    EXPECT_EQ(inherited->Changes(), (Lines{"Enter:Ball", "Exit:Ball"}));
    EXPECT_EQ(late->Changes(), (Lines{"Exit:Ball"}));
}

TEST_F(PhysicsTest, RigidbodyObjectHearsItsChildColliders) {
    GameObject* zone = Make("Zone", {0, 0, 0});
    AddTrigger<SphereCollider>(zone)->radius = 1;
    auto* zoneLog = zone->AddComponent<Recorder>();
    GameObject* root = Make("Root", {10, 0, 0});
    auto* body = AddBody(root, true);
    auto* rootLog = root->AddComponent<Recorder>();
    GameObject* hand = Make("Hand", {10, 0, 2}, root);
    auto* handShape = hand->AddComponent<BoxCollider>();
    auto* handLog = hand->AddComponent<Recorder>();
    Step();
    EXPECT_EQ(handShape->attachedRigidbody(), body);

    body->MovePosition({0, 0, -2});  // the hand, 2 ahead of the root, lands in the zone
    Step();
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Hand"}));
    EXPECT_EQ(handLog->Changes(), (Lines{"Enter:Zone"}));
    EXPECT_EQ(rootLog->Changes(), (Lines{"Enter:Zone"}));
}

// Who hears a lasting overlap follows the components as they come and go: a listener destroyed stops
// hearing, one added to the body's object starts, and a new rigidbody higher up carries the collider's
// events to its own object instead.
TEST_F(PhysicsTest, ListenersFollowComponentsAndBodiesAsTheyChange) {
    GameObject* zone = Make("Zone", {0, 0, 0});
    AddTrigger<SphereCollider>(zone)->radius = 1;
    GameObject* root = Make("Root", {0, 0, 0});
    GameObject* hand = Make("Hand", {0, 0, 0.5f}, root);
    hand->AddComponent<SphereCollider>()->radius = 0.2f;
    auto* handBody = AddBody(hand, true);
    auto* handLog = hand->AddComponent<Recorder>();
    Step(2);
    EXPECT_EQ(handLog->Count("Stay", "Zone"), 1);

    hand->scene().Destroy(handLog);
    auto* late = hand->AddComponent<Recorder>();
    engine.Frame(0.02f);  // one step, then the destroy takes effect at the end of the frame
    Step(2);
    EXPECT_EQ(late->Count("Stay", "Zone"), 3);

    // The hand's own body goes and the root gets one: the root's object hears the hand's events now.
    auto* rootLog = root->AddComponent<Recorder>();
    Step();
    EXPECT_EQ(rootLog->Count("Stay", "Zone"), 0);
    hand->scene().Destroy(handBody);
    engine.Frame(0.02f);
    AddBody(root, true);
    Step(2);
    EXPECT_EQ(rootLog->Count("Stay", "Zone"), 2);
    EXPECT_EQ(late->Count("Stay", "Zone"), 7);
}

// An object with more listeners than a collider keeps at hand: every one still hears each event.
TEST_F(TriggerTest, ManyListenersOnOneObjectAllHear) {
    std::vector<std::string> heard;
    std::vector<Recorder*> extra;
    for (int i = 0; i < 6; ++i) {
        extra.push_back(zone->AddComponent<Recorder>());
        extra.back()->sink = &heard;
    }
    ballBody->MovePosition({0.5f, 0, 0});
    Step();
    for (Recorder* r : extra) EXPECT_EQ(r->Changes(), (Lines{"Enter:Ball"}));
    EXPECT_EQ(heard.size(), 6u);
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball"}));
}

// Which pairs report: a trigger on at least one side and a rigidbody on at least one side.
TEST_F(PhysicsTest, PairRulesTable) {
    enum Kind { Static, StaticTrigger, Kinematic, KinematicTrigger, Dynamic, DynamicTrigger };
    struct Case {
        Kind a, b;
        bool fires;
    };
    const Case cases[] = {
        {StaticTrigger, Static, false},
        {StaticTrigger, StaticTrigger, false},
        {StaticTrigger, Kinematic, true},
        {StaticTrigger, Dynamic, true},
        {KinematicTrigger, Static, true},
        {KinematicTrigger, StaticTrigger, true},
        {DynamicTrigger, DynamicTrigger, true},
        {Kinematic, Static, false},
        {Kinematic, Dynamic, false},
        {KinematicTrigger, Kinematic, true},
    };
    auto make = [&](const std::string& name, Kind kind, Vector3 at) {
        GameObject* o = Make(name, at);
        auto* box = o->AddComponent<BoxCollider>();
        box->isTrigger = kind == StaticTrigger || kind == KinematicTrigger || kind == DynamicTrigger;
        if (kind == Kinematic || kind == KinematicTrigger) AddBody(o, true);
        if (kind == Dynamic || kind == DynamicTrigger) AddBody(o, false, false);
        return o->AddComponent<Recorder>();
    };
    int index = 0;
    for (const Case& c : cases) {
        engine.ResetActiveScene();
        auto* a = make("A", c.a, {0, 0, 0});
        auto* b = make("B", c.b, {0.5f, 0.25f, 0});
        Step();
        EXPECT_EQ(a->Count("Enter", "B"), c.fires ? 1 : 0) << "case " << index;
        EXPECT_EQ(b->Count("Enter", "A"), c.fires ? 1 : 0) << "case " << index;
        ++index;
    }
}

TEST_F(PhysicsTest, TriggerInsideItsOwnBodyReportsNothing) {
    GameObject* root = Make("Root", {0, 0, 0});
    root->AddComponent<BoxCollider>();
    AddBody(root, true);
    GameObject* sensor = Make("Sensor", {0, 0, 0}, root);
    AddTrigger<SphereCollider>(sensor);
    auto* log = sensor->AddComponent<Recorder>();
    Step(2);
    EXPECT_TRUE(log->log.empty());
}

TEST_F(PhysicsTest, TriggerCarriedByDynamicBodyFollowsIt) {
    Ground();
    GameObject* pad = Make("Pad", {0, 0.25f, 0});
    pad->AddComponent<BoxCollider>()->size = {1, 0.5f, 1};
    GameObject* crate = Make("Crate", {0, 5, 0});
    crate->AddComponent<BoxCollider>();
    AddBody(crate, false);
    GameObject* sensor = Make("Sensor", {0, 5, 0}, crate);
    AddTrigger<SphereCollider>(sensor)->radius = 1.2f;
    auto* log = sensor->AddComponent<Recorder>();
    Step(10);
    EXPECT_TRUE(log->log.empty());
    Step(100);  // the crate falls onto the pad, carrying its sensor
    EXPECT_EQ(log->Count("Enter", "Pad"), 1);
    EXPECT_EQ(log->Count("Enter", "Ground"), 1);
    EXPECT_LT(sensor->transform().position().y, 2.0f);
}

TEST_F(PhysicsTest, IgnoredLayerPairsDoNotTrigger) {
    Layers::SetLayerName(9, "Ghost");
    const int ghost = Layers::NameToLayer("Ghost");
    world().IgnoreLayerCollision(ghost, Layers::kDefault);
    GameObject* zone = Make("Zone", {0, 0, 0});
    AddTrigger<BoxCollider>(zone);
    auto* log = zone->AddComponent<Recorder>();
    GameObject* a = Make("Spirit", {0, 0, 0});
    a->SetLayer(ghost);
    a->AddComponent<SphereCollider>();
    AddBody(a, true);
    GameObject* b = Make("Person", {0, 0, 0});
    b->AddComponent<SphereCollider>();
    AddBody(b, true);
    Step();
    EXPECT_EQ(log->Changes(), (Lines{"Enter:Person"}));
    // Back on speaking terms: the next step enters.
    world().IgnoreLayerCollision(ghost, Layers::kDefault, false);
    Step();
    EXPECT_EQ(log->Changes(), (Lines{"Enter:Person", "Enter:Spirit"}));
}

TEST_F(PhysicsTest, UnloadedSceneLeavesTheWorld) {
    GameObject* zone = Make("Zone", {0, 0, 0});
    AddTrigger<BoxCollider>(zone);
    GameObject* ball = Make("Ball", {0, 0, 0});
    ball->AddComponent<SphereCollider>();
    AddBody(ball, false);
    GameObject* keeper = Make("Keeper", {0, 0, 0});
    keeper->AddComponent<SphereCollider>();
    auto* keeperBody = AddBody(keeper, true);
    auto* keeperLog = keeper->AddComponent<Recorder>();
    engine.DontDestroyOnLoad(keeper);
    Step();
    EXPECT_EQ(world().colliderCount(), 3u);
    EXPECT_EQ(world().bodyCount(), 2u);
    EXPECT_EQ(world().overlapCount(), 2u);
    engine.ResetActiveScene("Next");
    EXPECT_EQ(world().colliderCount(), 1u);
    EXPECT_EQ(world().bodyCount(), 1u);
    EXPECT_EQ(world().overlapCount(), 0u);
    Step();
    // The persistent object stays in the world and meets the next scene's triggers.
    GameObject* gate = Make("Gate", {0, 0, 3});
    AddTrigger<BoxCollider>(gate);
    keeperBody->MovePosition({0, 0, 3});
    Step();
    EXPECT_EQ(keeperLog->Changes(), (Lines{"Enter:Zone", "Enter:Gate"}));
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Bodies the solver moves: a ball falling through a static zone, and a falling crate carrying a trigger
// past a static post. Each step's overlap is checked against where the shapes are after that step.
TEST_F(PhysicsTest, FallingBodiesEnterAndLeaveTriggersWhereTheyAre) {
    GameObject* zone = Make("Zone", {0, -5, 0});
    AddTrigger<BoxCollider>(zone)->size = {2, 2, 2};
    auto* zoneLog = zone->AddComponent<Recorder>();
    GameObject* ball = Make("Ball", {0, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    AddBody(ball, false);

    GameObject* post = Make("Post", {3, -5, 0});
    post->AddComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    GameObject* crate = Make("Crate", {3, 0, 0});
    crate->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    AddBody(crate, false);
    GameObject* sensor = Make("Sensor", {3, -1, 0}, crate);  // hangs 1 m below the crate
    AddTrigger<SphereCollider>(sensor)->radius = 0.3f;
    auto* sensorLog = sensor->AddComponent<Recorder>();

    bool ballWasIn = false, sensorWasIn = false;
    int ballChanges = 0, sensorChanges = 0;
    for (int step = 0; step < 100; ++step) {
        Step();
        // The ball (radius 0.5) meets the 2 m box around y = -5 while its centre is within 1.5 of it; the
        // sensor (radius 0.3) meets the 0.2 m post while within 0.4 of its centre.
        const float ballY = ball->transform().position().y;
        const float sensorY = sensor->transform().position().y;
        const bool ballIn = std::fabs(ballY + 5) < 1.5f - 0.01f;
        const bool sensorIn = std::fabs(sensorY + 5) < 0.4f - 0.01f;
        if (std::fabs(std::fabs(ballY + 5) - 1.5f) > 0.01f) {
            EXPECT_EQ(world().IsOverlapping(*zone->GetComponent<BoxCollider>(),
                                            *ball->GetComponent<SphereCollider>()),
                      ballIn)
                << "step " << step << " ball at " << ballY;
        }
        if (std::fabs(std::fabs(sensorY + 5) - 0.4f) > 0.01f) {
            EXPECT_EQ(world().IsOverlapping(*sensor->GetComponent<SphereCollider>(),
                                            *post->GetComponent<BoxCollider>()),
                      sensorIn)
                << "step " << step << " sensor at " << sensorY;
        }
        ballChanges += ballIn != ballWasIn;
        sensorChanges += sensorIn != sensorWasIn;
        ballWasIn = ballIn;
        sensorWasIn = sensorIn;
    }
    EXPECT_EQ(ballChanges, 2);  // in and out again: the test saw the whole pass
    EXPECT_EQ(sensorChanges, 2);
    EXPECT_EQ(zoneLog->Changes(), (Lines{"Enter:Ball", "Exit:Ball"}));
    EXPECT_EQ(sensorLog->Changes(), (Lines{"Enter:Post", "Exit:Post"}));
}

}  // namespace
}  // namespace physics_test
