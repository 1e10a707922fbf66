// The draw list: quads of images and their fills, combined alpha, batching, and glyph quads of labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas_group.h"
#include "engine/ui/joystick_view.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::ui::FillMethod;
using engine::ui::Image;
using engine::ui::Text;
using engine::ui::UiDrawList;
using engine::ui::UiVertex;
using tavrin::test::UiFixture;

// Bounds of vertices [first, first + count) in window pixels (top-left origin, y down).
struct Bounds {
    // The box starts inside out, so the first vertex replaces all four limits. A range without
    // vertices keeps x0 at 1e9 and x1 at -1e9, so callers check that something was drawn before
    // they compare bounds.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
// Each plain quad adds four vertices in draw order, so (0, 4) measures the first quad drawn and
// (4, 4) the second. The defaults take in the whole list.
Bounds BoundsOf(const UiDrawList& list, size_t first = 0, size_t count = SIZE_MAX) {
    Bounds b;
    // SIZE_MAX stands for "to the end" and is tested before adding, because first + count would
    // wrap round: 4 + SIZE_MAX gives 3. The outer min keeps a range that is too long inside the
    // list.
    const size_t end =
        std::min(list.vertices.size(), count == SIZE_MAX ? list.vertices.size() : first + count);
    for (size_t i = first; i < end; ++i) {
        b.x0 = std::min(b.x0, list.vertices[i].x);
        b.y0 = std::min(b.y0, list.vertices[i].y);
        b.x1 = std::max(b.x1, list.vertices[i].x);
        b.y1 = std::max(b.y1, list.vertices[i].y);
    }
    return b;
}

// Area covered by the triangles of the list (every quad is two triangles), in square pixels.
float CoveredArea(const UiDrawList& list) {
    float area = 0;
    // Adding to i, rather than subtracting 2 from the unsigned size, keeps an empty list from
    // wrapping to a huge limit.
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        const UiVertex& a = list.vertices[list.indices[i]];
        const UiVertex& b = list.vertices[list.indices[i + 1]];
        const UiVertex& c = list.vertices[list.indices[i + 2]];
        // Half the cross product of two edges. For (0,0), (200,0), (200,100) that is 200 * 100 / 2
        // = 10000, and the quad's second triangle brings it to 20000. fabs makes the winding
        // irrelevant; overlapping triangles count twice.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
    }
    return area;
}

class Draw : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        canvas = MakeCanvas("Canvas");
    }
    // Set anew for each test by SetUp; this fixture never deletes it.
    GameObject* canvas = nullptr;
};

TEST_F(Draw, ImageIsOneQuadInWindowPixels) {
    auto* box = MakeBox("Box", canvas, {0, 500}, {200, 100});  // 500 above the centre
    box->GetComponent<Image>()->color = Color(1, 0, 0, 1);
    const UiDrawList& list = ui->BuildDrawList();
    // The size checks are ASSERTs because the lines below index into these arrays; a failed EXPECT
    // would carry on and read past the end.
    ASSERT_EQ(list.vertices.size(), 4u);
    ASSERT_EQ(list.indices.size(), 6u);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].indexCount, 6u);
    const Bounds b = BoundsOf(list);
    EXPECT_FLOAT_EQ(b.x0, 440);
    EXPECT_FLOAT_EQ(b.x1, 640);
    // y down from the top: the box spans 1410..1510 from the bottom, so 410..510 from the top.
    EXPECT_FLOAT_EQ(b.y0, 410);
    EXPECT_FLOAT_EQ(b.y1, 510);
    EXPECT_EQ(list.vertices[0].r, 255);
    EXPECT_EQ(list.vertices[0].g, 0);
    // BoundsOf reads only vertices, while the area goes through the indices, so this also catches
    // triangles that join the wrong corners.
    EXPECT_FLOAT_EQ(CoveredArea(list), 200 * 100);
}

TEST_F(Draw, FillAmountsCutTheQuad) {
    auto* box = MakeBox("Bar", canvas, {0, 0}, {200, 100});  // window x 440..640, y 910..1010
    auto* image = box->GetComponent<Image>();
    struct Case {
        const char* label;
        FillMethod method;
        // The meaning depends on the method: 0 is left for horizontal but bottom for vertical and
        // radial, 1 is right or top, and radial uses 2 for the top.
        int origin;
        float amount;
        float x0, y0, x1, y1;  // expected bounds
        float area;
    };
    // Linear fills keep a strip: 0.25 of 200 is 50, so x runs 440..490 from the left or 590..640
    // from the right. Radial fills sweep clockwise about the centre (540, 960): a quarter from the
    // top is the upper right 100 x 50, and half from the bottom is the left side.
    const Case cases[] = {
        {"horizontal from the left", FillMethod::Horizontal, 0, 0.25f, 440, 910, 490, 1010, 5000},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0.25f, 590, 910, 640, 1010, 5000},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0.5f, 440, 960, 640, 1010, 10000},
        {"vertical from the top", FillMethod::Vertical, 1, 0.3f, 440, 910, 640, 940, 6000},
        {"radial quarter from the top", FillMethod::Radial360, 2, 0.25f, 540, 910, 640, 960, 5000},
        {"radial half from the bottom", FillMethod::Radial360, 0, 0.5f, 440, 910, 540, 1010, 10000},
        {"radial full", FillMethod::Radial360, 0, 0.999f, 440, 910, 640, 1010, 20000},
    };
    for (const Case& c : cases) {
        // One image serves all the cases, so every pass must write all three fill fields or it
        // would inherit values from the case before.
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillAmount = c.amount;
        const UiDrawList& list = ui->BuildDrawList();
        ASSERT_FALSE(list.vertices.empty()) << c.label;
        const Bounds b = BoundsOf(list);
        EXPECT_NEAR(b.x0, c.x0, 1e-2f) << c.label;
        EXPECT_NEAR(b.y0, c.y0, 1e-2f) << c.label;
        EXPECT_NEAR(b.x1, c.x1, 1e-2f) << c.label;
        EXPECT_NEAR(b.y1, c.y1, 1e-2f) << c.label;
        // The tolerance is one percent of the expected area. The 0.999 case needs it: the turn
        // stops just short of full and leaves out a thin sliver, well under the 200 square pixels
        // allowed.
        EXPECT_NEAR(CoveredArea(list), c.area, c.area * 0.01f) << c.label;
    }
    // Nothing at all for an empty fill; the texture coordinates shrink with a linear fill.
    image->fillAmount = 0;
    // The method is still Radial360 from the last case, so this checks the empty radial fill.
    EXPECT_TRUE(ui->BuildDrawList().vertices.empty());
    image->fillMethod = FillMethod::Horizontal;
    image->fillOrigin = 0;
    image->sprite = "circle";
    image->fillAmount = 0.5f;
    const UiDrawList& half = ui->BuildDrawList();
    const auto disc = ui->font().circleRegion();
    // Vertices 0 and 2 lie on opposite sides of the quad, so their difference is the width in u.
    // Half a fill must show half of the disc's region, not the whole disc squeezed into half the
    // width.
    EXPECT_NEAR(half.vertices[2].u - half.vertices[0].u, (disc.u1 - disc.u0) * 0.5f, 1e-5f);
}

TEST_F(Draw, GroupAlphaMultipliesAndTransparentThingsAreSkipped) {
    // The final false leaves the box without an image of its own, so the four vertices counted
    // below can only come from its child.
    auto* view = MakeBox("View", canvas, {0, 0}, {600, 600}, false);
    auto* group = view->AddComponent<engine::ui::CanvasGroup>();
    auto* box = MakeBox("Box", view, {0, 0}, {100, 100});
    box->GetComponent<Image>()->color = Color(1, 1, 1, 0.5f);
    group->alpha = 0.5f;
    const UiDrawList& list = ui->BuildDrawList();
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.vertices[0].a, 64);  // 0.25 of 255, rounded
    group->alpha = 0;
    EXPECT_TRUE(ui->BuildDrawList().vertices.empty());
    // The group goes back to opaque first, so that the empty list below is due to the image's own
    // zero alpha.
    group->alpha = 1;
    box->GetComponent<Image>()->color.a = 0;
    EXPECT_TRUE(ui->BuildDrawList().vertices.empty());
}

TEST_F(Draw, RoundedBoxIsNineSlicesInOneBatch) {
    auto* box = MakeBox("Panel", canvas, {0, 0}, {300, 200});
    box->GetComponent<Image>()->sprite = "rounded";
    // Corners keep this size while the slices between them stretch: a 300 x 200 panel has a middle
    // slice of 220 x 120.
    box->GetComponent<Image>()->cornerRadius = 40;
    auto* label = MakeBox("Label", box, {0, 0}, {300, 200}, false);
    label->AddComponent<Text>()->text = "OK";
    // The icon is a later sibling of the panel, so the panel's slices come first in the list and
    // vertices 0 to 3 are one of its corners.
    MakeBox("Icon", canvas, {0, 300}, {50, 50})->GetComponent<Image>()->sprite = "circle";
    const UiDrawList& list = ui->BuildDrawList();
    // 9 slices + 2 glyphs + 1 disc, all from the atlas texture: one draw command.
    EXPECT_EQ(list.vertices.size(), (9u + 2u + 1u) * 4u);
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].texture, engine::ui::UiTexture::FontAtlas);
    EXPECT_EQ(list.commands[0].indexCount, list.indices.size());
    // The panel's corner slice is 40 x 40 pixels.
    const Bounds corner = BoundsOf(list, 0, 4);
    EXPECT_NEAR(corner.x1 - corner.x0, 40, 1e-3f);
    EXPECT_NEAR(corner.y1 - corner.y0, 40, 1e-3f);
}

TEST_F(Draw, LabelsWriteOneQuadPerVisibleGlyphIncludingChinese) {
    ASSERT_TRUE(ui->font().hasFont()) << "the CJK font should be installed";
    EXPECT_TRUE(ui->font().HasGlyph(U'你'));
    auto* labelObject = MakeBox("Label", canvas, {0, 0}, {800, 200}, false);
    auto* label = labelObject->AddComponent<Text>();
    label->text = "你好 world";
    label->fontSize = 40;
    // Must be read before the list is built, since building it is what rasterises the missing
    // glyphs.
    const uint64_t before = ui->font().version();
    const UiDrawList& list = ui->BuildDrawList();
    // Two Chinese characters and five letters; the space moves the pen but writes no quad.
    EXPECT_EQ(label->lastGlyphCount(), 7u);
    EXPECT_EQ(list.vertices.size(), 7u * 4u);
    EXPECT_GT(ui->font().version(), before);  // new glyphs were rasterised
    // Drawing again rasterises nothing new.
    const uint64_t after = ui->font().version();
    ui->BuildDrawList();
    EXPECT_EQ(ui->font().version(), after);

    // Rich-text colours reach the vertices; the tags draw nothing.
    label->text = "a<color=#FF0000>b</color>c";
    const UiDrawList& rich = ui->BuildDrawList();
    // Three glyphs of four vertices each, so a, b and c start at 0, 4 and 8. Checking c as well
    // shows that the closing tag restores the label's own colour.
    ASSERT_EQ(rich.vertices.size(), 12u);
    EXPECT_EQ(rich.vertices[0].g, 255);
    EXPECT_EQ(rich.vertices[4].r, 255);
    EXPECT_EQ(rich.vertices[4].g, 0);
    EXPECT_EQ(rich.vertices[8].g, 255);
}

TEST_F(Draw, LabelsAlignAndWrapInsideTheirRect) {
    auto* labelObject = MakeBox("Label", canvas, {0, 0}, {400, 600}, false);  // window x 340..740
    auto* label = labelObject->AddComponent<Text>();
    label->fontSize = 40;
    label->text = "MMMM";
    struct Case {
        engine::ui::TextAnchor anchor;
        bool left, right, top, bottom;  // which rect edges the glyphs hug (within 15 px)
    };
    using engine::ui::TextAnchor;
    const Case cases[] = {
        {TextAnchor::UpperLeft, true, false, true, false},
        {TextAnchor::MiddleRight, false, true, false, false},
        {TextAnchor::LowerCenter, false, false, false, true},
    };
    for (const Case& c : cases) {
        label->alignment = c.anchor;
        const Bounds b = BoundsOf(ui->BuildDrawList());
        // Comparing with a bool tests both ways: glyphs must be near the edges marked true and
        // away from those marked false. The 15 pixels leave room for the gap between a glyph's ink
        // and its line box.
        EXPECT_EQ(std::fabs(b.x0 - 340) < 15, c.left) << static_cast<int>(c.anchor);
        EXPECT_EQ(std::fabs(b.x1 - 740) < 15, c.right) << static_cast<int>(c.anchor);
        EXPECT_EQ(std::fabs(b.y0 - 660) < 15, c.top) << static_cast<int>(c.anchor);
        EXPECT_EQ(std::fabs(b.y1 - 1260) < 15, c.bottom) << static_cast<int>(c.anchor);
    }

    // Wrapping: words move to new lines; without wrap one line overflows the rect.
    auto& font = ui->font();
    label->alignment = TextAnchor::UpperLeft;
    label->text = "one two three four five six seven";
    const auto wrapped = label->Layout(font, labelObject->GetComponent<engine::ui::RectTransform>()->rect());
    EXPECT_GT(wrapped.lineCount, 1);
    EXPECT_LE(wrapped.width, 400.0f);
    label->wrap = false;
    const auto single = label->Layout(font, labelObject->GetComponent<engine::ui::RectTransform>()->rect());
    EXPECT_EQ(single.lineCount, 1);
    EXPECT_GT(single.width, 400.0f);
    // Chinese breaks between characters; explicit breaks always count.
    label->wrap = true;
    label->text = "这是一个很长的中文句子需要换行显示出来";
    const auto cjk = label->Layout(font, {0, 0, 200, 600});
    EXPECT_GT(cjk.lineCount, 2);
    EXPECT_LE(cjk.width, 200.0f);
    label->text = "a\nb\n\nc";
    // The empty line between the two adjacent breaks counts too: a, b, nothing, c.
    EXPECT_EQ(label->Layout(font, {0, 0, 400, 600}).lineCount, 4);

    // Best fit shrinks a long label into a small box.
    label->text = "A rather long label that cannot fit at its size";
    label->fontSize = 64;
    label->bestFit = true;
    label->minSize = 8;
    label->maxSize = 64;
    // Layout reports the chosen font size through this pointer. Starting at 0, below minSize,
    // makes the lower check fail if nothing is written.
    float used = 0;
    const auto fitted = label->Layout(font, {0, 0, 300, 80}, &used);
    EXPECT_LT(used, 64.0f);
    EXPECT_GE(used, 8.0f);
    EXPECT_LE(fitted.height, 80.0f);
    EXPECT_GT(label->PreferredSize().x, 300.0f);
}

TEST_F(Draw, MaskedElementsGoIntoTheirOwnClippedCommand) {
    MakeBox("Before", canvas, {0, 600}, {100, 100});
    auto* list = MakeBox("List", canvas, {0, 0}, {400, 200}, false);  // window x 340..740, y 860..1060
    list->AddComponent<engine::ui::RectMask>();
    MakeBox("Row1", list, {0, 50}, {400, 100});
    MakeBox("Row2", list, {0, -50}, {400, 100});
    MakeBox("Hidden", list, {0, 800}, {400, 100});  // entirely outside: still drawn, the scissor hides it
    MakeBox("After", canvas, {0, -600}, {100, 100});
    const UiDrawList& draw = ui->BuildDrawList();
    // A change of clip ends a batch even when the texture stays the same, so the masked elements
    // split what would otherwise be one command. A clipW of 0 marks a command without clipping.
    ASSERT_EQ(draw.commands.size(), 3u);
    EXPECT_EQ(draw.commands[0].clipW, 0);
    EXPECT_EQ(draw.commands[0].indexCount, 6u);
    const auto& clipped = draw.commands[1];
    EXPECT_EQ(clipped.indexCount, 18u);  // both rows and the hidden one share a batch
    EXPECT_EQ(clipped.clipX, 340);
    EXPECT_EQ(clipped.clipY, 860);
    EXPECT_EQ(clipped.clipW, 400);
    EXPECT_EQ(clipped.clipH, 200);
    EXPECT_EQ(draw.commands[2].clipW, 0);
}

TEST_F(Draw, WorldCanvasesDrawUnderScreenCanvasesFarthestFirst) {
    auto makeBar = [&](const char* name, float z) {
        auto* bar = scene().CreateObject(name);
        bar->AddComponent<engine::ui::RectTransform>()->sizeDelta = {100, 20};
        bar->AddComponent<engine::ui::Canvas>()->renderMode = engine::ui::RenderMode::WorldSpace;
        // Red encodes the depth so that the vertices tell which bar they belong to: 5 / 100 of 255
        // rounds to 13, and 50 / 100 to 128.
        bar->AddComponent<Image>()->color = Color(z / 100, 0, 0, 1);
        bar->transform().SetPosition({0, 0, z});
        bar->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    };
    // The near bar is created first, so plain creation order would fail the checks below; only
    // sorting by distance passes.
    makeBar("Near", 5);
    makeBar("Far", 50);
    MakeBox("Hud", canvas, {0, 0}, {10, 10})->GetComponent<Image>()->color = Color(0, 1, 0, 1);
    ui->SetWorldCamera(engine::Matrix4x4::LookAt({0, 0, 0}, {0, 0, 1}),
                       engine::Matrix4x4::Perspective(60, 1080.0f / 1920.0f, 0.1f, 100));
    const UiDrawList& draw = ui->BuildDrawList();
    ASSERT_EQ(draw.vertices.size(), 12u);
    EXPECT_EQ(draw.vertices[0].r, 128);  // far (0.5 red) first
    EXPECT_EQ(draw.vertices[4].r, 13);   // then near (0.05 red)
    EXPECT_EQ(draw.vertices[8].g, 255);  // the screen canvas on top
    // The far bar looks smaller.
    const Bounds far = BoundsOf(draw, 0, 4), near = BoundsOf(draw, 4, 4);
    // Projected size falls with distance, so at 50 against 5 the far bar should be about a tenth
    // as wide. The limit of a fifth leaves a wide margin.
    EXPECT_LT(far.x1 - far.x0, (near.x1 - near.x0) / 5);
}

TEST_F(Draw, JoystickDrawsBaseAndKnobWhileHeld) {
    auto* stick = MakeBox("Joystick", canvas, {0, 0}, {100, 100}, false);
    stick->AddComponent<engine::ui::JoystickView>()->radius = 200;
    engine.RunFrames(1);
    EXPECT_TRUE(ui->BuildDrawList().vertices.empty());
    // Finger positions count y from the bottom while vertices count it from the top, hence 1920 -
    // 500 for the knob below. The move of 100 pixels is half the radius of 200, which gives the
    // stick value 0.5.
    input->FeedFingerDown(1, 300, 400);
    input->FeedFingerMove(1, 300, 500);
    engine.RunFrames(1);
    const UiDrawList& list = ui->BuildDrawList();
    // The base is written before the knob, so the knob appears on top and the two ranges below
    // depend on that order.
    ASSERT_EQ(list.vertices.size(), 8u);
    const Bounds base = BoundsOf(list, 0, 4);
    EXPECT_NEAR(base.x1 - base.x0, 400, 1e-3f);  // radius 200 at scale 1
    const Bounds knob = BoundsOf(list, 4, 4);
    EXPECT_NEAR((knob.y0 + knob.y1) / 2, 1920 - 500, 1e-3f);
    EXPECT_NEAR(input->joystick().value().y, 0.5f, 1e-5f);
    // The joystick view catches no touches.
    EXPECT_FALSE(ui->IsPointerOverUi({300, 400}));
}

}  // namespace
