// Objects, components, Refs, deferred destruction, persistence and scene singletons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::GameObject;
using engine::Ref;

// Records every lifecycle hook as "name:Hook" into a shared journal.
class Probe : public Component {
    ENGINE_COMPONENT(Probe)
public:
    // Not owned; null turns logging off. It must outlive the engine, since teardown hooks can
    // still write to it, so tests declare the vector before the Engine.
    std::vector<std::string>* journal = nullptr;
    std::string label = "p";
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    void Log(const char* hook) {
        if (journal) journal->push_back(label + ":" + hook);
    }
};

class Other : public Component {
    ENGINE_COMPONENT(Other)
};

// A persistent singleton: the first instance survives loads, later copies destroy themselves.
class Keeper : public Component, public engine::SceneSingleton<Keeper> {
    ENGINE_COMPONENT(Keeper)
public:
    // Static, so it carries over between tests in one run; the test that reads it sets it to 0
    // first.
    static inline int awakeWork = 0;
    void Awake() override {
        // Both checks matter. Instance is null when there is no keeper yet, and it can also find
        // this very component by search, as Manager shows without ever calling SetInstance.
        // Without the second check the first keeper could destroy itself.
        if (Instance() && Instance() != this) {
            scene().Destroy(&gameObject());
            // Leaves before SetInstance, so a copy neither replaces the survivor nor adds to
            // awakeWork.
            return;
        }
        SetInstance(this);
        engine().DontDestroyOnLoad(&gameObject());
        ++awakeWork;
    }
};

class Manager : public Component, public engine::SceneSingleton<Manager> {
    ENGINE_COMPONENT(Manager)
};

class Killer : public Component {
    ENGINE_COMPONENT(Killer)
public:
    Ref<GameObject> victim;
    void Update() override {
        // Destroy is deferred, so the Ref still yields the victim for the rest of this frame. From
        // the next frame on Get returns null and the call is skipped.
        if (auto* v = victim.Get()) scene().Destroy(v);
        // Adds to the scene while it is being updated, one object per frame, so three frames leave
        // three Other components.
        scene().CreateObject("Spawned")->AddComponent<Other>();
    }
};

Probe* AddProbe(GameObject* o, std::vector<std::string>& journal, std::string label) {
    // Set the journal before the component can wake: build inside a batch.
    o->scene().BeginBuild();
    auto* p = o->AddComponent<Probe>();
    p->journal = &journal;
    p->label = std::move(label);
    // Ending the batch wakes the probe, so its Awake and OnEnable already carry the right label.
    // On an inactive object nothing is logged until the object is activated.
    o->scene().EndBuild();
    return p;
}

TEST(Lifetime, RefEmptiesOnlyWhenDestroyTakesEffectAtEndOfFrame) {
    Engine e;
    auto& scene = e.activeScene();
    GameObject* o = scene.CreateObject("A");
    Other* c = o->AddComponent<Other>();
    Ref<GameObject> ro(o);
    Ref<Other> rc(c);
    // A Ref converts to its base type. Going back down needs As, which yields an empty Ref when
    // the object is of another type.
    Ref<Component> rbase = rc;
    EXPECT_EQ(rbase.As<Other>().Get(), c);
    EXPECT_FALSE(rbase.As<Probe>());

    scene.Destroy(o);
    EXPECT_TRUE(ro);  // deferred
    EXPECT_TRUE(o->IsDestroying());
    // The end of this frame empties the object's Ref and both Refs to its component, including the
    // base-typed one.
    e.RunFrames(1);
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rbase);
    // A new object may reuse the slot; the old Ref must stay empty.
    GameObject* reused = scene.CreateObject("B");
    EXPECT_FALSE(ro);
    EXPECT_EQ(Ref<GameObject>(reused).Get(), reused);
}

TEST(Lifetime, DestroyingParentDestroysChildrenAndDelayUsesScaledTime) {
    Engine e;
    auto& scene = e.activeScene();
    GameObject* parent = scene.CreateObject("Parent");
    GameObject* child = scene.CreateObject("Child", parent);
    Ref<GameObject> rc(child);
    // The countdown uses 0.4 s at scale 1, nothing during the paused second, then the last 0.1 s
    // within the final 0.2 s run.
    scene.Destroy(parent, 0.5f);
    e.RunFor(0.4);
    EXPECT_TRUE(rc);
    e.time().scale = 0.0f;
    e.RunFor(1.0);
    EXPECT_TRUE(rc) << "a paused world does not count down delayed destroys";
    e.time().scale = 1.0f;
    e.RunFor(0.2);
    EXPECT_FALSE(rc);
    // Zero rather than one: the child went with its parent.
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST(Lifetime, HookOrderForCreationFrameAndDestroy) {
    std::vector<std::string> j;
    Engine e;
    GameObject* o = e.activeScene().CreateObject("A");
    AddProbe(o, j, "a");
    EXPECT_EQ(j, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    j.clear();
    e.Frame(0.02f);  // exactly one fixed step
    EXPECT_EQ(j, (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
    j.clear();
    e.activeScene().Destroy(o);
    e.Frame(0.0f);
    // No more updates once destroy was asked for; OnDisable precedes OnDestroy.
    EXPECT_EQ(j, (std::vector<std::string>{"a:OnDisable", "a:OnDestroy"}));
}

TEST(Lifetime, InactiveObjectsWakeOnFirstActivationAndDisabledComponentsDoNotStart) {
    std::vector<std::string> j;
    Engine e;
    GameObject* parent = e.activeScene().CreateObject("Parent");
    GameObject* child = e.activeScene().CreateObject("Child", parent);
    parent->SetActive(false);
    // The parent is inactive, so the child is too, and even EndBuild does not wake the probe.
    Probe* p = AddProbe(child, j, "c");
    EXPECT_TRUE(j.empty());
    e.RunFrames(2);
    EXPECT_TRUE(j.empty());
    // Activation fires Awake and OnEnable inside this call, without waiting for a frame.
    parent->SetActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"c:Awake", "c:OnEnable"}));
    j.clear();
    // Start has not run yet at this point. It stays pending while the component is disabled and
    // comes in the first frame after it is enabled again.
    p->SetEnabled(false);
    EXPECT_EQ(j, (std::vector<std::string>{"c:OnDisable"}));
    j.clear();
    e.RunFrames(2);
    EXPECT_TRUE(j.empty()) << "a disabled component gets neither Start nor Update";
    p->SetEnabled(true);
    // A zero delta yields no fixed step, which is why FixedUpdate is absent from the list below.
    e.Frame(0.0f);
    EXPECT_EQ(j, (std::vector<std::string>{"c:OnEnable", "c:Start", "c:Update", "c:LateUpdate"}));
    j.clear();
    child->SetActive(false);
    // Repeating the same state is no change, so only one OnDisable is logged.
    child->SetActive(false);
    EXPECT_EQ(j, (std::vector<std::string>{"c:OnDisable"}));
}

TEST(Lifetime, BatchDefersAwakeUntilEveryObjectExists) {
    std::vector<std::string> j;
    Engine e;
    auto& scene = e.activeScene();
    scene.BeginBuild();
    GameObject* a = scene.CreateObject("A");
    GameObject* b = scene.CreateObject("B");
    auto* pa = a->AddComponent<Probe>();
    pa->journal = &j;
    pa->label = "a";
    auto* pb = b->AddComponent<Probe>();
    pb->journal = &j;
    pb->label = "b";
    EXPECT_TRUE(j.empty());
    scene.EndBuild();
    // Each component gets its Awake and OnEnable as a pair before the next one wakes. In its
    // Awake, "a" could find object B, but B's probe would not be awake yet.
    EXPECT_EQ(j, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable"}));
}

TEST(Lifetime, FindByTypeReturnsActiveObjectsInCreationOrder) {
    Engine e;
    auto& scene = e.activeScene();
    GameObject* a = scene.CreateObject("A");
    GameObject* b = scene.CreateObject("B");
    GameObject* c = scene.CreateObject("C");
    // Added to C before A on purpose: results follow the order in which components were created,
    // not their objects.
    Other* oc = c->AddComponent<Other>();
    Other* oa = a->AddComponent<Other>();
    b->AddComponent<Other>();
    b->SetActive(false);
    EXPECT_EQ(scene.FindObjectsOfType<Other>(), (std::vector<Other*>{oc, oa}));
    // Passing true includes the component on the inactive object; the count by type name below
    // leaves it out.
    EXPECT_EQ(scene.FindObjectsOfType<Other>(true).size(), 3u);
    EXPECT_EQ(e.FindObjectOfType<Other>(), oc);
    EXPECT_EQ(scene.CountComponents("Other"), 2u);
    // Lookup by name still finds the inactive object.
    EXPECT_EQ(scene.Find("B"), b);
}

TEST(Lifetime, PathsAndReparenting) {
    Engine e;
    auto& scene = e.activeScene();
    GameObject* root = scene.CreateObject("Root");
    GameObject* mid = scene.CreateObject("Mid", root);
    GameObject* leaf = scene.CreateObject("Leaf", mid);
    EXPECT_EQ(leaf->Path(), "Root/Mid/Leaf");
    EXPECT_EQ(scene.Find("Root/Mid/Leaf"), leaf);
    EXPECT_EQ(root->FindChild("Mid/Leaf"), leaf);
    EXPECT_EQ(root->FindChild("Mid/Nope"), nullptr);
    root->transform().SetPosition({10, 0, 0});
    // A yaw of 90 degrees turns local +z into world +x, so the leaf's local (0, 0, 1) lands at x =
    // 10 + 1 = 11 and z = 0.
    root->transform().SetEulerAngles({0, 90, 0});
    leaf->transform().SetLocalPosition({0, 0, 1});
    const auto world = leaf->transform().position();
    EXPECT_NEAR(world.x, 11.0f, 1e-4f);
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);
    // Detaching keeps the world position: the leaf stays at x = 11 and does not fall back to its
    // local offset.
    leaf->SetParent(nullptr);
    EXPECT_NEAR(leaf->transform().position().x, 11.0f, 1e-4f);
    mid->SetParent(leaf);  // fine: leaf is no longer below mid
    EXPECT_EQ(mid->parent(), leaf);
    leaf->SetParent(mid);  // would make a cycle: refused
    EXPECT_EQ(leaf->parent(), nullptr);
}

TEST(Lifetime, PersistentSingletonSurvivesLoadsAndCopiesDestroyThemselves) {
    Keeper::awakeWork = 0;
    Engine e;
    GameObject* first = e.activeScene().CreateObject("Keeper");
    Keeper* keeper = first->AddComponent<Keeper>();
    // Awake ran inside AddComponent and has already moved the object to the persistent scene.
    EXPECT_EQ(&first->scene(), &e.persistentScene());
    EXPECT_EQ(Keeper::Instance(), keeper);

    e.ResetActiveScene("Next");
    GameObject* copy = e.activeScene().CreateObject("Keeper");
    Ref<GameObject> rcopy(copy);
    // The copy's Awake finds the first keeper and asks for its own destruction, which takes effect
    // at the end of the next frame.
    copy->AddComponent<Keeper>();
    e.RunFrames(1);
    EXPECT_FALSE(rcopy);
    EXPECT_EQ(Keeper::Instance(), keeper);
    EXPECT_EQ(Keeper::awakeWork, 1);
    EXPECT_EQ(e.FindObjectsOfType<Keeper>().size(), 1u);
}

TEST(Lifetime, SceneSingletonFindsAgainAfterSceneChange) {
    Engine e;
    Manager* m1 = e.activeScene().CreateObject("M")->AddComponent<Manager>();
    // Manager never registers itself, so this relies on Instance searching the scene.
    EXPECT_EQ(Manager::Instance(), m1);
    e.ResetActiveScene("Second");
    // The first manager went away with its scene, and a remembered pointer to it must not be
    // handed out.
    EXPECT_EQ(Manager::Instance(), nullptr) << "nothing is created on demand";
    Manager* m2 = e.activeScene().CreateObject("M")->AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), m2);
}

TEST(Lifetime, DestroyFromInsideUpdateOfAnotherObjectIsSafe) {
    std::vector<std::string> j;
    Engine e;
    auto& scene = e.activeScene();
    // Created before the victim, so the destroy request comes while the victim's own turn is still
    // ahead.
    auto* killer = scene.CreateObject("K")->AddComponent<Killer>();
    GameObject* victim = scene.CreateObject("V");
    AddProbe(victim, j, "v");
    killer->victim = victim;
    e.RunFrames(3);
    EXPECT_FALSE(killer->victim);
    EXPECT_EQ(scene.FindObjectsOfType<Other>().size(), 3u);
    // OnDestroy being last shows that no hook reached the victim afterwards, though two more
    // frames ran.
    EXPECT_EQ(j.back(), "v:OnDestroy");
}

}  // namespace
