// Hit testing: canvas sort order, tree order, nested canvases, canvas groups and inactive objects.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::ui::CanvasGroup;
using engine::ui::Graphic;
using engine::ui::Image;
using tavrin::test::UiFixture;

class HitTest : public UiFixture {
  protected:
    std::string HitName(Vector2 p) {
        Graphic* g = ui->Raycast(p);
        return g ? g->gameObject().name() : "";
    }
};

TEST_F(HitTest, TopmostByCanvasOrderThenTreeOrder) {
    // Created first but sorted above: the HUD canvas wins over the later, lower one.
    auto* hud = MakeCanvas("Hud", 5);
    auto* back = MakeCanvas("Back", 0);
    MakeBox("HudButton", hud, {0, 0}, {200, 200});
    MakeBox("Backdrop", back, {0, 0}, {1080, 1920});
    auto* panel = MakeBox("Panel", back, {300, 0}, {300, 300});
    MakeBox("PanelChild", panel, {0, 0}, {100, 100});
    MakeBox("LaterSibling", back, {350, 0}, {100, 100});

    EXPECT_EQ(HitName(FromCenter(0, 0)), "HudButton");
    EXPECT_EQ(HitName(FromCenter(-400, 0)), "Backdrop");
    EXPECT_EQ(HitName(FromCenter(250, 0)), "PanelChild");    // child over parent
    EXPECT_EQ(HitName(FromCenter(370, 0)), "LaterSibling");  // later sibling over the earlier one's child
    EXPECT_EQ(HitName(FromCenter(300, 130)), "Panel");
    EXPECT_EQ(HitName({-5, -5}), "");
    EXPECT_TRUE(ui->IsPointerOverUi(FromCenter(-400, 0)));
    EXPECT_TRUE(input->IsPointerOverUi(FromCenter(-400, 0)));

    const auto all = ui->RaycastAll(FromCenter(250, 0));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]->gameObject().name(), "Backdrop");

    // Raising the lower canvas puts it on top.
    back->GetComponent<engine::ui::Canvas>()->sortingOrder = 10;
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Backdrop");
}

TEST_F(HitTest, NestedCanvasIsPartOfItsParentsOrder) {
    auto* root = MakeCanvas("Root", 0);
    auto* nested = MakeCanvas("Nested", 100, root);  // its sort order is ignored inside a canvas
    nested->GetComponent<engine::ui::RectTransform>()->Stretch();
    MakeBox("InNested", nested, {0, 0}, {200, 200});
    MakeBox("AfterNested", root, {50, 0}, {200, 200});
    auto* other = MakeCanvas("Other", 1);
    MakeBox("OtherBox", other, {-300, 0}, {100, 100});
    EXPECT_EQ(HitName(FromCenter(0, 0)), "AfterNested");
    EXPECT_EQ(HitName(FromCenter(-80, 0)), "InNested");
    EXPECT_EQ(HitName(FromCenter(-300, 0)), "OtherBox");
    // Disabling the nested canvas component leaves its elements in the parent canvas.
    nested->GetComponent<engine::ui::Canvas>()->SetEnabled(false);
    EXPECT_EQ(HitName(FromCenter(-80, 0)), "InNested");
}

TEST_F(HitTest, InactiveDisabledAndNonTargetsAreSkipped) {
    auto* canvas = MakeCanvas("Canvas");
    MakeBox("Behind", canvas, {0, 0}, {400, 400});
    auto* hidden = MakeBox("Hidden", canvas, {0, 0}, {200, 200});
    auto* label = MakeBox("Label", canvas, {0, 0}, {200, 200}, false);
    label->AddComponent<engine::ui::Text>()->raycastTarget = false;
    hidden->SetActive(false);
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Behind");

    hidden->SetActive(true);
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Hidden");
    hidden->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Behind");

    // An inactive parent hides the whole branch; a canvas that is off hides everything on it.
    hidden->GetComponent<Image>()->SetEnabled(true);
    auto* parent = MakeBox("Parent", canvas, {0, 0}, {10, 10}, false);
    hidden->SetParent(parent, false);
    parent->SetActive(false);
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Behind");
    canvas->GetComponent<engine::ui::Canvas>()->SetEnabled(false);
    EXPECT_EQ(HitName(FromCenter(0, 0)), "");
    canvas->GetComponent<engine::ui::Canvas>()->SetEnabled(true);
    canvas->SetActive(false);
    EXPECT_FALSE(ui->IsPointerOverUi(FromCenter(0, 0)));
}

TEST_F(HitTest, CanvasGroupsPassTouchesThroughWhenTheyBlockNoneOrAreTransparent) {
    auto* back = MakeCanvas("Back", 0);
    MakeBox("Backdrop", back, {0, 0}, {1080, 1920});
    auto* front = MakeCanvas("Front", 1);
    auto* view = MakeBox("View", front, {0, 0}, {600, 600}, false);
    auto* group = view->AddComponent<CanvasGroup>();
    auto* inner = MakeBox("Inner", view, {0, 0}, {300, 300}, false);
    MakeBox("Button", inner, {0, 0}, {200, 200});

    struct Case {
        const char* label;
        float alpha;
        bool blocks, interactable, groupEnabled;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", 1, true, true, true, "Button"},
        {"not interactable still catches", 1, true, false, true, "Button"},
        {"blocks none", 1, false, true, true, "Backdrop"},
        {"transparent", 0, true, true, true, "Backdrop"},
        {"half transparent", 0.5f, true, true, true, "Button"},
        {"disabled group has no effect", 0, false, true, false, "Button"},
    };
    for (const Case& c : cases) {
        group->alpha = c.alpha;
        group->blocksRaycasts = c.blocks;
        group->interactable = c.interactable;
        group->SetEnabled(c.groupEnabled);
        EXPECT_EQ(HitName(FromCenter(0, 0)), c.expected) << c.label;
    }

    // A lower group that ignores the groups above it takes touches again.
    group->SetEnabled(true);
    group->blocksRaycasts = false;
    auto* innerGroup = inner->AddComponent<CanvasGroup>();
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Backdrop");
    innerGroup->ignoreParentGroups = true;
    EXPECT_EQ(HitName(FromCenter(0, 0)), "Button");
    // Alphas multiply down the tree.
    innerGroup->ignoreParentGroups = false;
    group->blocksRaycasts = true;
    group->alpha = 0.5f;
    innerGroup->alpha = 0.5f;
    EXPECT_FLOAT_EQ(engine::ui::GroupStateOf(*inner).alpha, 0.25f);
}

TEST_F(HitTest, RotatedElementsAreHitInsideTheirTurnedRect) {
    auto* canvas = MakeCanvas("Canvas");
    auto* bar = MakeBox("Bar", canvas, {0, 0}, {400, 40});
    bar->transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_EQ(HitName(FromCenter(0, 150)), "Bar");
    EXPECT_EQ(HitName(FromCenter(150, 0)), "");
}

TEST_F(HitTest, WorldCanvasIsHitWhereTheCameraSeesIt) {
    auto* world = scene().CreateObject("HealthBar");
    auto* rt = world->AddComponent<engine::ui::RectTransform>();
    rt->sizeDelta = {200, 100};
    world->AddComponent<engine::ui::Canvas>()->renderMode = engine::ui::RenderMode::WorldSpace;
    world->AddComponent<Image>();
    world->transform().SetPosition({0, 0, 10});
    world->transform().SetLocalScale({0.01f, 0.01f, 0.01f});  // 2 x 1 world units
    EXPECT_FALSE(ui->IsPointerOverUi(FromCenter(0, 0)));      // no camera yet

    const auto view = engine::Matrix4x4::LookAt({0, 0, 0}, {0, 0, 1});
    const auto projection = engine::Matrix4x4::Perspective(60, 1080.0f / 1920.0f, 0.1f, 100);
    ui->SetWorldCamera(view, projection);
    EXPECT_EQ(HitName(FromCenter(0, 0)), "HealthBar");
    EXPECT_EQ(HitName(FromCenter(400, 0)), "");
    // A screen canvas draws over it and is hit first.
    auto* hud = MakeCanvas("Hud", -5);
    MakeBox("HudBox", hud, {0, 0}, {50, 50});
    EXPECT_EQ(HitName(FromCenter(0, 0)), "HudBox");
    // Behind the camera: neither hit nor laid out.
    world->transform().SetPosition({0, 0, -10});
    EXPECT_EQ(HitName(FromCenter(30, 0)), "");
    EXPECT_FALSE(rt->wasLaidOut());
}

TEST_F(HitTest, MasksCutTouchesToTheirRect) {
    auto* canvas = MakeCanvas("Canvas");
    MakeBox("Backdrop", canvas, {0, 0}, {1080, 1920});
    auto* list = MakeBox("List", canvas, {0, 0}, {400, 200}, false);  // y -100 .. 100 from the centre
    list->AddComponent<engine::ui::RectMask>();
    auto* content = MakeBox("Content", list, {0, 150}, {400, 500}, false);  // scrolled: y -100 .. 400
    MakeBox("Row", content, {0, -100}, {400, 200});                         // y -50 .. 150
    EXPECT_EQ(HitName(FromCenter(0, 90)), "Row");
    EXPECT_EQ(HitName(FromCenter(0, 130)), "Backdrop");  // the row's part above the list is cut away
    EXPECT_EQ(HitName(FromCenter(0, 240)), "Backdrop");
    // Nested masks intersect: a mask entirely outside the list hides everything below it.
    auto* inner = MakeBox("Inner", content, {0, 100}, {400, 100}, false);  // y 200 .. 300
    inner->AddComponent<engine::ui::RectMask>();
    MakeBox("InnerRow", inner, {0, 0}, {400, 100});
    EXPECT_EQ(HitName(FromCenter(0, 250)), "Backdrop");
    inner->GetComponent<engine::ui::RectMask>()->SetEnabled(false);
    EXPECT_EQ(HitName(FromCenter(0, 250)), "Backdrop");  // still cut by the list
    list->GetComponent<engine::ui::RectMask>()->SetEnabled(false);
    EXPECT_EQ(HitName(FromCenter(0, 250)), "InnerRow");
}

}  // namespace
