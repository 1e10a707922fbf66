// Rect transforms: anchors, pivots, sizes and canvas scaling to screen rects; positions written by others.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Vector2;
using engine::ui::Rect;
using engine::ui::RectTransform;
using engine::ui::Screen;
using tavrin::test::UiFixture;

class Layout : public UiFixture {};

void ExpectRect(const Rect& actual, const Rect& expected, const char* label) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-2f) << label;
    EXPECT_NEAR(actual.width, expected.width, 1e-2f) << label;
    EXPECT_NEAR(actual.height, expected.height, 1e-2f) << label;
}

TEST_F(Layout, AnchorsPivotAndSizeGiveTheScreenRect) {
    struct Case {
        const char* label;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected;  // screen pixels, bottom-left origin, at 1080 x 1920
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
        {"offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -50}, {200, 100}, {540, 860, 200, 100}},
        {"top-left corner, pivot top-left",
         {0, 1},
         {0, 1},
         {0, 1},
         {20, -30},
         {300, 80},
         {20, 1810, 300, 80}},
        {"bottom-right, pivot bottom-right",
         {1, 0},
         {1, 0},
         {1, 0},
         {-10, 10},
         {100, 100},
         {970, 10, 100, 100}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -60}, {20, 30, 1040, 1860}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}, {0, 1720, 1080, 200}},
    };
    auto* canvas = MakeCanvas("Canvas");
    for (const Case& c : cases) {
        auto* box = MakeBox(c.label, canvas, {}, {});
        auto* rt = box->GetComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        ui->Layout();
        ExpectRect(rt->screenRect(), c.expected, c.label);
    }
}

TEST_F(Layout, ScreenCanvasScalesFromTheReferenceResolution) {
    struct Case {
        int width, height;
        float match;
        float expectedScale;
    };
    const Case cases[] = {
        {540, 960, 0.5f, 0.5f},                            // same aspect: any match
        {1080, 2340, 0.0f, 1.0f},                          // match width
        {1080, 2340, 1.0f, 2340.0f / 1920.0f},             // match height
        {1080, 2340, 0.5f, std::sqrt(2340.0f / 1920.0f)},  // logarithmic blend
        {2160, 1920, 0.5f, std::sqrt(2.0f)},
    };
    auto* canvasObject = MakeCanvas("Canvas");
    auto* canvas = canvasObject->GetComponent<engine::ui::Canvas>();
    auto* box = MakeBox("Box", canvasObject, {0, 0}, {100, 100});
    auto* rt = box->GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};  // bottom-left corner of the screen
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        canvas->matchWidthOrHeight = c.match;
        ui->Layout();
        EXPECT_NEAR(canvas->ScaleFactor(), c.expectedScale, 1e-4f)
            << c.width << "x" << c.height << " " << c.match;
        ExpectRect(rt->screenRect(), {0, 0, 100 * c.expectedScale, 100 * c.expectedScale}, "scaled box");
        // The canvas object itself is the screen: its pivot sits at the screen centre.
        EXPECT_NEAR(canvasObject->transform().position().x, static_cast<float>(c.width) / 2, 1e-3f);
    }
}

TEST_F(Layout, NestedScaleAndRotationMapTheCorners) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = MakeBox("Panel", canvas, {100, 0}, {400, 400});
    panel->transform().SetLocalScale({0.5f, 0.5f, 1});
    auto* child = MakeBox("Child", panel, {100, 0}, {100, 50});
    child->transform().SetLocalEulerAngles({0, 0, 90});  // counter-clockwise on the screen
    ui->Layout();
    // Panel centre at screen (640, 960); the child sits 100 units right of it at half scale.
    const auto* rt = child->GetComponent<RectTransform>();
    ExpectRect(rt->screenRect(), {690 - 12.5f, 960 - 25, 25, 50}, "rotated child bounds");
    // Bottom-left corner of the child's own rect, turned a quarter left, is now its bottom-right.
    EXPECT_NEAR(rt->screenCorners()[0].x, 690 + 12.5f, 1e-2f);
    EXPECT_NEAR(rt->screenCorners()[0].y, 960 - 25, 1e-2f);
    EXPECT_NEAR(child->transform().position().x, 690, 1e-2f);
}

TEST_F(Layout, PositionWrittenByOthersMovesTheElementAndTheAnchorsFollow) {
    auto* canvas = MakeCanvas("Canvas");
    auto* box = MakeBox("Box", canvas, {0, 0}, {100, 100});
    auto* rt = box->GetComponent<RectTransform>();
    ui->Layout();
    // A tween or floating text places it at a screen point.
    box->transform().SetPosition({100, 200, 0});
    ui->Layout();
    EXPECT_NEAR(rt->screenRect().center().x, 100, 1e-2f);
    EXPECT_NEAR(rt->screenRect().center().y, 200, 1e-2f);
    EXPECT_NEAR(rt->anchoredPosition.x, -440, 1e-2f);
    EXPECT_NEAR(rt->anchoredPosition.y, -760, 1e-2f);
    // Afterwards the layout drives it again: a new anchored position wins.
    rt->anchoredPosition = {10, 0};
    ui->Layout();
    EXPECT_NEAR(rt->screenRect().center().x, 550, 1e-2f);
    // An element created at a position starts there.
    auto* placed = scene().CreateObject("Placed", canvas);
    placed->AddComponent<RectTransform>();
    placed->transform().SetLocalPosition({-100, 50, 0});
    ui->Layout();
    EXPECT_NEAR(placed->GetComponent<RectTransform>()->screenRect().center().x, 440, 1e-2f);
    EXPECT_NEAR(placed->GetComponent<RectTransform>()->anchoredPosition.y, 50, 1e-2f);
}

TEST_F(Layout, OffsetsAndSizeSetters) {
    auto* canvas = MakeCanvas("Canvas");
    auto* box = MakeBox("Box", canvas, {}, {});
    auto* rt = box->GetComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->SetOffsetMin({20, 10});
    rt->SetOffsetMax({-20, 110});
    ui->Layout();
    ExpectRect(rt->screenRect(), {20, 10, 1040, 100}, "offsets");
    rt->SetSize({500, 50});
    ui->Layout();
    EXPECT_NEAR(rt->rect().width, 500, 1e-3f);
    EXPECT_NEAR(rt->rect().height, 50, 1e-3f);
}

}  // namespace
