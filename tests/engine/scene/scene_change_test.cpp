// Scene changes from real files: at the end of the frame, in the background with a held activation,
// Awake after every field and reference, persistent objects, and singletons across changes.
#include <string>

#include "engine/text/log.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {

using engine::GameObject;
using engine::text::LogCapture;
using scene_test::Director;
using scene_test::Probe;

// Asks for a scene change from inside a frame and notes what the rest of the frame saw.
class Changer : public engine::Component {
    ENGINE_COMPONENT(Changer)
  public:
    // Filled from the scene file through VisitFields. While it is empty, Update asks for nothing.
    std::string next;
    std::string sceneInLateUpdate;
    // Takes the result of LoadScene, so a refused request is repeated in the next Update and an
    // accepted one is made only once.
    bool asked = false;
    // The key must match the one in the scene file; a field under an unknown name is logged and
    // skipped, and next would stay empty.
    void VisitFields(engine::FieldVisitor& v) override { v("next", next); }
    void Update() override {
        if (!asked && !next.empty()) asked = engine().LoadScene(next);
    }
    // LateUpdate follows Update within a frame, so a change made at once by LoadScene would
    // already show the new name here.
    void LateUpdate() override { sceneInLateUpdate = engine().activeScene().name(); }
};

class SceneChangeTest : public scene_test::SceneTest {
  protected:
    // Changer must be registered before a scene that names it is loaded, because components of
    // unknown type are skipped. First and Second both have a Boss, and their Director ids, 1 and
    // 2, tell the tests which scene they are looking at.
    SceneChangeTest() {
        engine::ComponentRegistry::Global().Register<Changer>();
        BuildList({"First", "Second", "Empty", "Broken", "Switching"});
        Write("scenes/First.json", R"({
          "objects": [
            { "name": "Manager", "persistent": true,
              "components": [ { "type": "Probe", "fields": { "i32": 11 } } ],
              "children": [ { "name": "Part" } ] },
            { "name": "Boss", "components": [ { "type": "Director", "fields": { "id": 1 } } ] }
          ]
        })");
        Write("scenes/Switching.json", R"({
          "objects": [ { "name": "Switch", "components": [ { "type": "Changer", "fields": { "next": "Second" } } ] } ]
        })");
        // Refers forward to an object defined later in the file, and to the persistent Manager.
        Write("scenes/Second.json", R"({
          "objects": [
            { "name": "Early", "components": [ { "type": "Probe", "fields": {
                "i32": 22, "peer": "Late", "target": "Manager/Part" } } ] },
            { "name": "Sleeper", "active": false, "components": [ { "type": "Probe" } ] },
            { "name": "Late", "components": [ { "type": "Probe", "fields": { "i32": 23, "peer": "Early" } } ] },
            { "name": "Boss", "components": [ { "type": "Director", "fields": { "id": 2 } } ] }
          ]
        })");
        Write("scenes/Empty.json", R"({"objects": []})");
        // The closing brackets are left out on purpose, so that parsing fails after an object that
        // looks complete.
        Write("scenes/Broken.json", R"({"objects": [ { "name": "X" } )");
    }
};

TEST_F(SceneChangeTest, LoadSceneReplacesTheSceneAtTheEndOfTheFrame) {
    ASSERT_TRUE(engine.LoadSceneNow("Switching"));
    // A Ref turns empty once its component is destroyed, which the check after the frame relies
    // on. A plain pointer would dangle.
    const engine::Ref<Changer> changer = Get<Changer>("Switch");
    std::string seenInLateUpdate;
    // The Changer is gone by the time RunFrames returns, so its note is copied out at the end of
    // the frame, before the old scene is dropped.
    engine.AtEndOfFrame([&] { seenInLateUpdate = changer->sceneInLateUpdate; });
    engine.RunFrames(1);
    // The whole frame ran in the old scene; the new one was in place right after.
    EXPECT_EQ(seenInLateUpdate, "Switching");
    EXPECT_TRUE(changer.IsEmpty());
    EXPECT_EQ(engine.activeScene().name(), "Second");
    EXPECT_EQ(Find("Switch"), nullptr);

    LogCapture log;
    // A name outside the build list is refused at once and leaves no request pending, so the next
    // frame changes nothing.
    EXPECT_FALSE(engine.LoadScene("NoSuchScene"));
    EXPECT_TRUE(log.Contains("'NoSuchScene' is not in the build list"));
    engine.RunFrames(1);
    EXPECT_EQ(engine.activeScene().name(), "Second");
}

TEST_F(SceneChangeTest, AwakeRunsOnceEveryFieldAndReferenceIsSet) {
    // First must be loaded before Second: it creates the persistent Manager whose child Part is
    // the target that Early refers to.
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    ASSERT_TRUE(engine.LoadSceneNow("Second"));
    // Early and Late refer to each other, so no order of creation could satisfy both. The
    // references have to be set after both objects exist and before either one wakes.
    Probe* early = Get<Probe>("Early");
    Probe* late = Get<Probe>("Late");
    ASSERT_NE(early, nullptr);
    EXPECT_TRUE(early->awoken);
    EXPECT_EQ(early->awakeI32, 22);
    EXPECT_TRUE(early->awakePeerSet);  // "Late" did not exist yet when Early was created
    EXPECT_TRUE(early->awakeTargetSet);
    EXPECT_EQ(early->peer.Get(), late);
    EXPECT_EQ(early->target.Get(), engine.persistentScene().Find("Manager/Part"));
    EXPECT_TRUE(late->awakePeerSet);
    // An inactive object is created without waking, which is also why Sleeper is missing from the
    // order below.
    EXPECT_FALSE(Get<Probe>("Sleeper")->awoken);
    // Awake in creation order (the persistent Manager woke with the first scene).
    EXPECT_EQ(Probe::awakeOrder, (std::vector<std::string>{"Manager", "Early", "Late"}));
}

TEST_F(SceneChangeTest, PersistentObjectsSurviveLoads) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    GameObject* manager = engine.persistentScene().Find("Manager");
    ASSERT_NE(manager, nullptr);
    // Find looks in the active scene, and a persistent root lives in a scene of its own.
    EXPECT_EQ(Find("Manager"), nullptr);
    const engine::Ref<Probe> probe = manager->GetComponent<Probe>();
    const engine::Ref<Director> boss = Get<Director>("Boss");
    // Confirms that the reference was filled to begin with, so that finding it empty at the end
    // means Boss was destroyed.
    ASSERT_TRUE(boss);

    for (const char* next : {"Second", "Empty"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(engine.LoadScene(next));
        // The first frame ends with the change and the second runs wholly in the new scene.
        engine.RunFrames(2);
        EXPECT_EQ(engine.activeScene().name(), next);
        ASSERT_TRUE(probe);
        EXPECT_FALSE(probe->destroyed);
        EXPECT_EQ(probe->i32, 11);
        EXPECT_NE(engine.persistentScene().Find("Manager/Part"), nullptr);
    }
    EXPECT_TRUE(boss.IsEmpty());
    // Empty has no objects, so the Manager's Probe is the only one left, and the engine-wide
    // search has to include the persistent scene to find it.
    EXPECT_EQ(engine.FindObjectOfType<Probe>(), probe.Get());
}

TEST_F(SceneChangeTest, SingletonsFindTheNewSceneAfterAChange) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    ASSERT_NE(Director::Instance(), nullptr);
    EXPECT_EQ(Director::Instance()->id, 1);

    ASSERT_TRUE(engine.LoadScene("Second"));
    engine.RunFrames(1);
    ASSERT_NE(Director::Instance(), nullptr);
    // Both scenes have a Director, so the id, not just a pointer that is not null, shows that the
    // instance belongs to the new scene.
    EXPECT_EQ(Director::Instance()->id, 2);

    ASSERT_TRUE(engine.LoadScene("Empty"));
    engine.RunFrames(1);
    EXPECT_EQ(Director::Instance(), nullptr);  // nothing is created on demand
}

TEST_F(SceneChangeTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    auto op = engine.LoadSceneAsync("Second");
    // Set before any frame runs, so the load has no chance to activate first.
    op->allowSceneActivation = false;
    EXPECT_FALSE(op->isDone);
    // Several frames show that the hold lasts: progress stays at 0.9, and Boss still has id 1
    // where Second's would have 2.
    for (int frame = 0; frame < 5; ++frame) {
        engine.RunFrames(1);
        EXPECT_FLOAT_EQ(op->progress, 0.9f);
        EXPECT_FALSE(op->isDone);
        EXPECT_EQ(engine.activeScene().name(), "First");
        ASSERT_NE(Find("Boss"), nullptr);
        EXPECT_EQ(Find("Boss")->GetComponent<Director>()->id, 1);
    }
    op->allowSceneActivation = true;
    // The file was prepared during the hold, so one frame is enough to activate it.
    engine.RunFrames(1);
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(engine.activeScene().name(), "Second");
    EXPECT_TRUE(Get<Probe>("Early")->awakePeerSet);
    EXPECT_NE(engine.persistentScene().Find("Manager"), nullptr);
}

TEST_F(SceneChangeTest, AsyncLoadOfABrokenOrUnknownSceneFailsAndKeepsTheScene) {
    ASSERT_TRUE(engine.LoadSceneNow("First"));
    LogCapture log;
    // Broken is in the build list, so its fault shows only after a frame has run. Nowhere is not,
    // so its operation comes back already done and failed.
    auto broken = engine.LoadSceneAsync("Broken");
    auto unknown = engine.LoadSceneAsync("Nowhere");
    EXPECT_TRUE(unknown->isDone);
    EXPECT_TRUE(unknown->failed);
    engine.RunFrames(1);
    EXPECT_TRUE(broken->isDone);
    EXPECT_TRUE(broken->failed);
    // The reason is kept on the operation as well as in the log, so the caller can report it.
    EXPECT_NE(broken->error.find("scenes/Broken.json: malformed JSON"), std::string::npos) << broken->error;
    EXPECT_TRUE(log.Contains("Cannot load scene 'Broken'"));
    EXPECT_EQ(engine.activeScene().name(), "First");
    EXPECT_NE(Find("Boss"), nullptr);
}

}  // namespace
