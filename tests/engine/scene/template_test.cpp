// Templates: instances in scenes (nested, renamed, with overrides and extra components), references
// that stay inside their own instance, broken and cyclic templates, and instances made at run time.
#include <string>

#include "engine/scene/instantiate.h"
#include "engine/text/log.h"
#include "tests/engine/scene/scene_fixture.h"

namespace {

using engine::GameObject;
using engine::text::LogCapture;
using scene_test::Marker;
using scene_test::Probe;

// Starts each test with two templates on disk, Wheel and Cart, where Cart nests Wheel twice. The
// tests then bring them into a scene through LoadText, through Instantiate by name, or by copying
// live objects, and read the result back by path. Probe fields carry the evidence: i32 tells which
// override layer won, the references tell which instance a path resolved in, and the awake fields
// tell what was set before Awake ran.
class TemplateTest : public scene_test::SceneTest {
  protected:
    // The SceneTest constructor has already run here, so the folder and loader exist and Probe and
    // Marker are registered. Write also clears the loader's cache, so a template rewritten later
    // in a test is read afresh.
    TemplateTest() {
        // A cart with two wheels; each wheel refers to its own hub, the cart to its front wheel.
        Write("templates/Wheel.json", R"({
          "name": "Wheel",
          "components": [ { "type": "Probe", "fields": { "i32": 1, "target": "Hub" } } ],
          "children": [ { "name": "Hub", "components": [ { "type": "Marker" } ] } ]
        })");
        // The path "." means the cart itself, and "FrontWheel/Hub:Marker" names a component after
        // the colon, needed because anyComponent accepts every component type. Only FrontWheel
        // overrides i32, from 1 to 2, so BackWheel keeps showing the Wheel template's own value.
        Write("templates/Cart.json", R"({
          "name": "Cart",
          "components": [ { "type": "Probe", "fields": { "peer": "FrontWheel", "target": ".",
                                                         "anyComponent": "FrontWheel/Hub:Marker" } } ],
          "children": [
            { "template": "Wheel", "name": "FrontWheel", "position": [0, 0, 1],
              "overrides": [ { "path": ".", "type": "Probe", "fields": { "i32": 2 } } ] },
            { "template": "Wheel", "name": "BackWheel", "position": [0, 0, -1] }
          ]
        })");
    }
};

TEST_F(TemplateTest, NestedInstancesTakeOverridesAndKeepReferencesInside) {
    // The first cart is left plain, so it shows whether anything given to Cart2 leaks into the
    // template or a sibling. Both carts have a FrontWheel, and the override's target "Cart" names
    // the first cart from inside the second.
    ASSERT_TRUE(LoadText(R"({
      "objects": [
        { "template": "Cart" },
        { "template": "Cart", "name": "Cart2", "position": [10, 0, 0], "tag": "Busy",
          "overrides": [ { "path": "FrontWheel", "type": "Probe", "fields": { "f": 9, "target": "Cart" } },
                         { "path": "BackWheel/Hub", "type": "Marker", "enabled": false } ],
          "components": [ { "type": "Marker" } ],
          "children": [ { "name": "Rider" } ] }
      ]
    })"));
    GameObject* cart1 = Find("Cart");
    GameObject* cart2 = Find("Cart2");
    ASSERT_NE(cart1, nullptr);
    ASSERT_NE(cart2, nullptr);
    EXPECT_EQ(cart2->tag(), "Busy");
    EXPECT_EQ(cart2->transform().position().x, 10.0f);
    EXPECT_EQ(Find("Cart2/FrontWheel")->transform().position().z, 1.0f);
    EXPECT_NE(Find("Cart2/Rider"), nullptr);
    EXPECT_NE(cart2->GetComponent<Marker>(), nullptr);  // added by the instance
    EXPECT_EQ(cart1->GetComponent<Marker>(), nullptr);

    // Override layers: the template's own, the outer template's, then the scene's.
    EXPECT_EQ(Get<Probe>("Cart/FrontWheel")->i32, 2);
    EXPECT_EQ(Get<Probe>("Cart/BackWheel")->i32, 1);
    EXPECT_EQ(Get<Probe>("Cart2/FrontWheel")->i32, 2);
    // The scene's override sets f but not i32, and i32 is still 2 above: a later layer replaces
    // just the fields it names.
    EXPECT_EQ(Get<Probe>("Cart2/FrontWheel")->f, 9.0f);
    EXPECT_EQ(Get<Probe>("Cart/FrontWheel")->f, 0.0f);
    EXPECT_FALSE(Get<Marker>("Cart2/BackWheel/Hub")->enabled());
    EXPECT_TRUE(Get<Marker>("Cart/BackWheel/Hub")->enabled());

    // Paths written in a template resolve inside its own instance first.
    for (const char* cart : {"Cart", "Cart2"}) {
        SCOPED_TRACE(cart);
        const std::string c = cart;
        Probe* probe = Get<Probe>(c);
        EXPECT_EQ(probe->peer.Get(), Get<Probe>(c + "/FrontWheel"));
        // For Cart2 the "." must give Cart2, although the template's root is called Cart and an
        // object of that name is in the scene.
        EXPECT_EQ(probe->target.Get(), Find(c));
        EXPECT_EQ(probe->anyComponent.Get(), Get<Marker>(c + "/FrontWheel/Hub"));
        // Four objects are named Hub, one per wheel, so a search by name across the scene could
        // return another wheel's hub.
        EXPECT_EQ(Get<Probe>(c + "/BackWheel")->target.Get(), Find(c + "/BackWheel/Hub"));
    }
    // A path written in the scene is a scene path.
    EXPECT_EQ(Get<Probe>("Cart2/FrontWheel")->target.Get(), cart1);
}

TEST_F(TemplateTest, ProblemsWithTemplatesSkipTheInstanceOnly) {
    Write("templates/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop2"}]})");
    Write("templates/Loop2.json", R"({"name": "Loop2", "children": [{"template": "Loop"}]})");
    // This is valid JSON, but an array, so it gets past the parser and fails on the rule that a
    // template is one object.
    Write("templates/List.json", "[]");
    // The capture has to exist before LoadText, because the messages are logged while the scene is
    // prepared and built. LoadText itself still returns true: a bad instance does not fail the
    // scene.
    LogCapture log;
    ASSERT_TRUE(LoadText(R"({
      "objects": [
        { "template": "Nowhere" },
        { "template": "../Wheel" },
        { "template": 3 },
        { "template": "List" },
        { "template": "Loop" },
        { "template": "Wheel", "overrides": [ { "path": "Axle", "type": "Probe", "fields": {} },
                                              { "path": ".", "type": "Spinner", "fields": {} },
                                              { "path": "." } ] },
        { "name": "Last" }
      ]
    })"));
    EXPECT_TRUE(log.Contains("unknown template \"Nowhere\""));
    EXPECT_TRUE(log.Contains("\"../Wheel\" is not a template name"));
    EXPECT_TRUE(log.Contains("expected a template name, got a number"));
    EXPECT_TRUE(log.Contains("a template file holds one object"));
    EXPECT_TRUE(log.Contains("template cycle Loop -> Loop2 -> Loop"));
    EXPECT_TRUE(log.Contains("no object at path \"Axle\""));
    EXPECT_TRUE(log.Contains("has no Spinner component"));
    EXPECT_TRUE(log.Contains("an override needs the \"type\""));
    // The cycle is cut where it closes: Loop and Loop2 exist, the inner Loop does not.
    EXPECT_NE(Find("Loop/Loop2"), nullptr);
    EXPECT_EQ(Find("Loop/Loop2/Loop"), nullptr);
    // All three overrides on this wheel are faulty, yet the wheel is built with its children; just
    // the overrides are dropped.
    EXPECT_NE(Find("Wheel/Hub"), nullptr);
    EXPECT_NE(Find("Last"), nullptr);
    // The three roots are Loop, Wheel and Last. The first four entries leave no object behind.
    EXPECT_EQ(engine.activeScene().RootObjects().size(), 3u);
}

TEST_F(TemplateTest, AProblemInATemplateIsReportedOncePerLoadAndOnceAtRunTime) {
    // Probe::VisitFields has no "colour", so each use of this template meets the same unknown
    // field.
    Write("templates/Odd.json",
          R"({"name": "Odd", "components": [{"type": "Probe", "fields": {"colour": 1}}]})");
    LogCapture log;
    ASSERT_TRUE(LoadText(R"({"objects": [{"template": "Odd"}, {"template": "Odd"}, {"template": "Odd"}]})"));
    EXPECT_EQ(
        log.Count("templates/Odd.json at /components/0/fields/colour: Probe field \"colour\": no such field"),
        1u);
    EXPECT_EQ(engine.activeScene().RootObjects().size(), 3u);
    // The load has already logged "no such field" once. Marking here keeps that line out of the
    // next count, which is then about the two run-time instances alone.
    log.Mark();
    engine::Instantiate(engine.activeScene(), "Odd", {}, {});
    engine::Instantiate(engine.activeScene(), "Odd", {}, {});
    EXPECT_EQ(log.Count("no such field"), 1u);
}

TEST_F(TemplateTest, InstantiateAtRunTimeWakesTheInstanceWithItsFieldsSet) {
    engine.ResetActiveScene();
    GameObject* parent = engine.activeScene().CreateObject("Parent");
    parent->transform().SetPosition({5, 0, 0});

    // The parent stands at x = 5, yet position() must read x = 1 below, so the parent's offset is
    // not added to the position asked for.
    GameObject* cart = engine::Instantiate(engine.activeScene(), "Cart", {1, 2, 3},
                                           engine::Quaternion::Euler(0, 90, 0), parent);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(cart->parent(), parent);
    EXPECT_NEAR(cart->transform().position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(cart->transform().position().z, 3.0f, 1e-5f);
    EXPECT_NEAR(cart->transform().eulerAngles().y, 90.0f, 1e-3f);
    Probe* front = cart->FindChild("FrontWheel")->GetComponent<Probe>();
    EXPECT_TRUE(front->awoken);
    // Awake copies i32 as it finds it: -1 would mean Awake never ran, 0 that no field was set yet,
    // 1 that Cart's override came too late. Only 2 shows every layer in place.
    EXPECT_EQ(front->awakeI32, 2);
    EXPECT_TRUE(front->awakeTargetSet);
    EXPECT_TRUE(cart->GetComponent<Probe>()->awakePeerSet);
    EXPECT_EQ(cart->GetComponent<Probe>()->peer.Get(), front);

    // A second instance refers to its own parts, not the first one's.
    GameObject* second = engine::Instantiate(engine.activeScene(), "Cart", {}, {});
    EXPECT_EQ(second->GetComponent<Probe>()->peer.Get(),
              second->FindChild("FrontWheel")->GetComponent<Probe>());

    LogCapture log;
    EXPECT_EQ(engine::Instantiate(engine.activeScene(), "Nowhere", {}, {}), nullptr);
    EXPECT_TRUE(log.Contains("no template \"Nowhere\""));
}

TEST_F(TemplateTest, CopiesOfLiveObjectsCopyFieldsAndRemapInnerReferences) {
    ASSERT_TRUE(LoadText(R"({
      "objects": [
        { "name": "Outside" },
        { "template": "Cart", "position": [0, 0, 4],
          "overrides": [ { "path": "BackWheel", "type": "Probe", "fields": {
              "s": "back", "numbers": [4, 5], "extra": {"count": 8},
              "targets": ["Cart/FrontWheel", "Outside"] } } ] },
        { "name": "Holder" }
      ]
    })"));
    // A reference set by code, to a component outside the copied hierarchy.
    auto* outsideProbe = Find("Outside")->AddComponent<Probe>();
    // This replaces a reference after loading, and the next line switches off a hub, so the copy
    // has to come from the live objects; building the template again would lose both.
    Get<Probe>("Cart/BackWheel")->peer = outsideProbe;
    Find("Cart/BackWheel/Hub")->SetActive(false);

    GameObject* copy = engine::Instantiate(Find("Cart"), Find("Holder"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), Find("Holder"));
    EXPECT_EQ(copy->transform().position().z, 4.0f);
    Probe* back = copy->FindChild("BackWheel")->GetComponent<Probe>();
    EXPECT_EQ(back->s, "back");
    EXPECT_EQ(back->numbers, (std::vector<int32_t>{4, 5}));
    ASSERT_TRUE(back->extra.has_value());
    EXPECT_EQ(back->extra->count, 8);
    EXPECT_FALSE(copy->FindChild("BackWheel/Hub")->activeSelf());
    // Into the copied hierarchy: remapped. Outside of it: kept.
    EXPECT_EQ(back->target.Get(), copy->FindChild("BackWheel/Hub"));
    EXPECT_EQ(copy->GetComponent<Probe>()->peer.Get(), copy->FindChild("FrontWheel")->GetComponent<Probe>());
    EXPECT_EQ(back->peer.Get(), outsideProbe);
    ASSERT_EQ(back->targets.size(), 2u);
    // List elements are remapped one by one: the first pointed into the cart and now points into
    // the copy, the second pointed outside and stays.
    EXPECT_EQ(back->targets[0].Get(), copy->FindChild("FrontWheel"));
    EXPECT_EQ(back->targets[1].Get(), Find("Outside"));
    // VisitFields does not list awoken, so the value cannot have been copied as a field; the
    // copy's own Awake must have set it.
    EXPECT_TRUE(back->awoken);
}

}  // namespace
