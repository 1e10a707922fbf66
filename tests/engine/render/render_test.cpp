// The renderer under a real GL context (Xvfb and Mesa in CI): what is drawn lands where the camera says,
// looks, shadows, outlines, decals, particles and the user interface show, and screenshots are PNGs.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/rig.h"
#include "engine/core/engine.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/projector.h"
#include "engine/graphics/texture.h"
#include "engine/platform/platform_input.h"
#include "engine/platform/window.h"
#include "engine/platform/window_loop.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/ui/draw_list.h"
#include "tests/support/test_support.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using engine::Camera;
using engine::Color;
using engine::Engine;
using engine::GameObject;
using engine::MeshRenderer;
using engine::MeshShape;
using engine::Vector3;

// The hidden window and the shared target have this size, and Render passes it on to the renderer,
// so screen points and pixels are on the same scale.
constexpr int kWidth = 180, kHeight = 320;
// As bytes this is 51, 102, 153. The three channels differ from each other and from the pure
// colours of the boxes, so background cannot pass for an object.
const Color kClear{0.2f, 0.4f, 0.6f, 1};

struct Rgb {
    int r, g, b;
};

// A copy of a rendered frame with four bytes to a pixel and the top row first. The accessors drop
// alpha and do not check bounds, so a point must lie inside the picture.
class Picture {
  public:
    Picture(std::vector<uint8_t> pixels, int width, int height)
        : p_(std::move(pixels)), w_(width), h_(height) {}
    // A pixel at a screen point measured from the bottom left, as Camera::WorldToScreenPoint gives it.
    Rgb AtScreen(Vector3 s) const { return At(static_cast<int>(s.x), h_ - 1 - static_cast<int>(s.y)); }
    // A pixel from the top left.
    Rgb At(int x, int y) const {
        // For x = 2, y = 1 in a picture 180 wide this is (180 + 2) * 4 = 728. AtScreen first turns
        // the row over: in a picture 320 high, a screen y of 0.4 becomes row 319.
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4;
        return {p_[i], p_[i + 1], p_[i + 2]};
    }

  private:
    std::vector<uint8_t> p_;
    int w_, h_;
};

// Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Nothing is
// clamped, so channels have to be within 0 to 1.
Rgb ToRgb(Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
}

void ExpectRgbNear(Rgb got, Rgb want, int tolerance, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

// The plain sum of the channels, from 0 to 765. Thresholds on brightness in the tests are on that
// scale, so a difference of 60 is 20 per channel.
int Brightness(Rgb c) {
    return c.r + c.g + c.b;
}

// The position is set before LookAt, because the direction to the target depends on where the
// camera stands.
Camera* AddCamera(Engine& e, Vector3 position, Vector3 lookAt) {
    GameObject* o = e.activeScene().CreateObject("Camera");
    o->transform().SetPosition(position);
    o->transform().LookAt(lookAt);
    auto* cam = o->AddComponent<Camera>();
    cam->clearColor = kClear;
    return cam;
}

// The direction is the way the light travels, not the way to the light: with {-1, -1, 0} shadows
// fall towards -x.
engine::Light* AddLight(Engine& e, Vector3 direction, engine::LightShadows shadows) {
    GameObject* o = e.activeScene().CreateObject("Sun");
    o->transform().SetForward(direction);
    auto* light = o->AddComponent<engine::Light>();
    light->shadows = shadows;
    return light;
}

// The position is the centre of the box: a ground of height 0.1 placed at y = -0.05 has its top at
// y = 0. The size goes into the shape and not into the transform's scale, so boxes of different
// sizes are different shapes to the renderer's mesh cache.
MeshRenderer* AddBox(Engine& e, Vector3 position, Vector3 size, Color color, const char* shader = "Unlit") {
    GameObject* o = e.activeScene().CreateObject("Box");
    o->transform().SetPosition(position);
    auto* r = o->AddComponent<MeshRenderer>();
    r->shape.shape = MeshShape::Box;
    r->shape.size = size;
    r->material.color = color;
    r->material.shader = shader;
    return r;
}

// One window, renderer and target serve the whole suite, while each test builds an Engine of its
// own. Whatever the renderer caches and the target holds therefore carries over from test to test,
// and tests that depend on either must allow for it.
class RenderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        engine::WindowConfig config;
        config.hidden = true;
        config.width = kWidth;
        config.height = kHeight;
        std::string error;
        // Ownership passes from the unique_ptr to the static pointer, and TearDownTestSuite
        // deletes it. A failed ASSERT returns from this function at once and leaves the later
        // pointers null, which SetUp then reports.
        window_ = engine::Window::Create(config, error).release();
        ASSERT_TRUE(window_) << error << " (run under xvfb-run -a when there is no display)";
        renderer_ = new engine::Renderer();
        ASSERT_TRUE(renderer_->Init(error)) << error;
        target_ = new engine::RenderTarget();
        ASSERT_TRUE(target_->Create(kWidth, kHeight, error)) << error;
    }
    static void TearDownTestSuite() {
        // The renderer and the target hold GL objects, so the context must be current while they
        // are deleted, and the window goes last. Set-up may have stopped early, hence the check;
        // deleting a null pointer does nothing.
        if (window_) window_->MakeCurrent();
        delete target_;
        delete renderer_;
        delete window_;
        target_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(window_ && renderer_ && target_) << "no GL context";
        // Tests that open windows of their own can leave another context current, so the shared
        // one is chosen again before each test.
        window_->MakeCurrent();
    }

    Picture Render(Engine& e) {
        // ReadPixelsTopDown takes no target and reads what is bound, so the binding has to come
        // before both the drawing and the reading.
        target_->Bind();
        renderer_->RenderEngine(e, kWidth, kHeight);
        return Picture(engine::ReadPixelsTopDown(kWidth, kHeight), kWidth, kHeight);
    }

    static inline engine::Window* window_ = nullptr;
    static inline engine::Renderer* renderer_ = nullptr;
    static inline engine::RenderTarget* target_ = nullptr;
};

// Runs the same scene through three shaders. Each sampled pixel is where the centre of a box
// projects, so it shows the box's surface in front of that centre.
TEST_F(RenderTest, BoxesAppearAtTheirProjectedPointsAndTheClearColourElsewhere) {
    for (const char* shader : {"Unlit", "Standard", "Toon"}) {
        Engine e;
        Camera* cam = AddCamera(e, {0, 3, -8}, {0, 0, 0});
        AddLight(e, {0.3f, -1, 0.4f}, engine::LightShadows::Soft);
        const Vector3 left{-2, 0, 1}, right{2, 0.5f, -1};
        AddBox(e, left, {1, 1, 1}, Color::Red(), shader);
        AddBox(e, right, {1, 1, 1}, Color::Green(), shader);
        const Picture pic = Render(e);
        const Vector3 ls = cam->WorldToScreenPoint(left), rs = cam->WorldToScreenPoint(right);
        ASSERT_LT(ls.x, rs.x) << "+X is to the right on screen";
        const Rgb l = pic.AtScreen(ls), r = pic.AtScreen(rs);
        if (std::string(shader) == "Unlit") {
            ExpectRgbNear(l, {255, 0, 0}, 1, "red box");
            ExpectRgbNear(r, {0, 255, 0}, 1, "green box");
        } else {
            // Lighting changes how bright the surface is, so for the lit shaders only the hue is
            // checked: the box's own channel is clearly present and the other two together stay
            // close to zero.
            EXPECT_GT(l.r, 90) << shader;
            EXPECT_LT(l.g + l.b, 30) << shader;
            EXPECT_GT(r.g, 90) << shader;
            EXPECT_LT(r.r + r.b, 30) << shader;
        }
        // The points lie two pixels in from the border: top left, top right, bottom middle and
        // bottom right.
        for (auto [x, y] :
             {std::pair{2, 2}, {kWidth - 3, 2}, {kWidth / 2, kHeight - 3}, {kWidth - 3, kHeight - 3}})
            ExpectRgbNear(pic.At(x, y), ToRgb(kClear), 1, std::string("clear colour in a corner, ") + shader);
    }
}

// With this clear mode clearColor is the colour at the bottom and skyTopColor the one at the top.
// Halfway between white and blue, red is 127.5, while blue is 255 at both ends and so must be
// exactly 255 in the middle.
TEST_F(RenderTest, SkyGradientRunsFromTheHorizonColourUpToTheTopColour) {
    Engine e;
    Camera* cam = AddCamera(e, {0, 0, -5}, {0, 0, 0});
    cam->clearMode = engine::CameraClear::SkyGradient;
    cam->clearColor = {1, 1, 1, 1};
    cam->skyTopColor = {0, 0, 1, 1};
    const Picture pic = Render(e);
    ExpectRgbNear(pic.At(kWidth / 2, 0), {0, 0, 255}, 3, "top row");
    ExpectRgbNear(pic.At(kWidth / 2, kHeight - 1), {255, 255, 255}, 3, "bottom row");
    const Rgb middle = pic.At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(middle.r, 128, 8);
    EXPECT_EQ(middle.b, 255);
}

TEST_F(RenderTest, ViewportsDrawOnlyTheirPartOfTheTarget) {
    Engine e;
    Camera* cam = AddCamera(e, {0, 0, -5}, {0, 0, 0});
    // The viewport is given in fractions of the target: starting at 0.5 with a width of 0.5 covers
    // columns 90 to 179 of 180.
    cam->viewportPosition = {0.5f, 0};
    cam->viewportSize = {0.5f, 1};
    AddBox(e, {0.3f, 0, 0}, {0.5f, 0.5f, 0.5f}, Color::Red());
    target_->Bind();
    // Render is not used here because the target still holds an earlier picture. Clearing it to
    // black first makes any drawing in the left half show, and the check there allows no
    // tolerance.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->RenderEngine(e, kWidth, kHeight);
    const Picture pic(engine::ReadPixelsTopDown(kWidth, kHeight), kWidth, kHeight);
    ExpectRgbNear(pic.At(kWidth / 4, kHeight / 2), {0, 0, 0}, 0, "left half untouched");
    ExpectRgbNear(pic.At(kWidth - 3, 3), ToRgb(kClear), 1, "right half cleared");
    const Vector3 s = cam->WorldToScreenPoint({0.3f, 0, 0});
    // Screen points count from the target's left edge, not from the viewport's, so a point this
    // camera sees in its right half has x above 90.
    EXPECT_GT(s.x, kWidth / 2.0f);
    ExpectRgbNear(pic.AtScreen(s), {255, 0, 0}, 1, "the box where the camera projects it");
}

TEST_F(RenderTest, NearerSurfacesHideFartherOnesAndTransparentOnesBlend) {
    Engine e;
    Camera* cam = AddCamera(e, {0, 0, -6}, {0, 0, 0});
    // The camera looks along +z from -6. The wall's front is at z = 1.5 and the fronts of the two
    // small boxes are at z = -0.4, so both stand before it.
    AddBox(e, {0, 0, 2}, {3, 3, 1}, Color::Red());
    AddBox(e, {-0.6f, 0, 0}, {0.8f, 0.8f, 0.8f}, Color::Blue());
    MeshRenderer* glass = AddBox(e, {0.6f, 0, 0}, {0.8f, 0.8f, 0.8f}, {1, 1, 1, 0.5f});
    EXPECT_TRUE(glass->IsTransparent());
    const Picture pic = Render(e);
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({-0.6f, 0, 0})), {0, 0, 255}, 1,
                  "opaque box in front");
    // Half of white over red gives 255 for red and 0.5 * 255 = 127.5 for green and blue. Blending
    // two faces of the glass would give about 191, so this also shows that only one of them is
    // drawn.
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({0.6f, 0, 0})), {255, 128, 128}, 3,
                  "half white over red");
    // The line of sight to this point passes the small boxes' front plane at y = 1.2 * 5.6 / 8 =
    // 0.84, above their top at 0.4, and so meets only the wall.
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({0, 1.2f, 2})), {255, 0, 0}, 1, "the wall behind");
}

TEST_F(RenderTest, GrayscaleLookDrawsGrey) {
    struct Case {
        const char* shader;
        float grayAmount;
        bool grey;
    };
    // Custom/Grayscale turns grey even with an amount of 0, while Toon and Unlit follow
    // grayAmount. The Toon case with 0 is the control that keeps its colour.
    const Case cases[] = {
        {"Custom/Grayscale", 0, true}, {"Toon", 1, true}, {"Toon", 0, false}, {"Unlit", 1, true}};
    for (const auto& c : cases) {
        Engine e;
        Camera* cam = AddCamera(e, {0, 2, -5}, {0, 0, 0});
        AddLight(e, {0.2f, -1, 0.5f}, engine::LightShadows::None);
        // Red is far above green in this colour, so a pixel that was not turned grey cannot pass
        // the check for equal channels.
        MeshRenderer* box = AddBox(e, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, {0.9f, 0.3f, 0.1f, 1}, c.shader);
        box->material.grayAmount = c.grayAmount;
        const Rgb px = Render(e).AtScreen(cam->WorldToScreenPoint({0, 0, 0}));
        const std::string what = std::string(c.shader) + " gray " + std::to_string(c.grayAmount);
        if (c.grey) {
            EXPECT_NEAR(px.r, px.g, 2) << what;
            EXPECT_NEAR(px.g, px.b, 2) << what;
            // Equal channels alone would also hold for black, so some brightness is required.
            EXPECT_GT(px.r, 20) << what;
        } else {
            EXPECT_GT(px.r, px.g + 60) << what;
        }
        // The clear colour sums to 51 + 102 + 153 = 306; a different sum shows that the pixel is
        // on the box and not on the background.
        EXPECT_NE(Brightness(px), Brightness(ToRgb(kClear))) << what;
    }
}

TEST_F(RenderTest, ShadowsDarkenTheGroundUnderACaster) {
    struct Case {
        const char* what;
        engine::LightShadows mode;
        Vector3 light;
        Vector3 shaded;  // ground point in the caster's shadow
        Vector3 lit;     // ground point in the open, lit alike without the caster
    };
    // The light falls one metre towards -x for each metre down, so the caster at height 1.5 throws
    // its mapped shadow to x = -1.5. The blob lies straight below the caster, at x = 0, whatever
    // the light's slant.
    const Case cases[] = {
        {"shadow map", engine::LightShadows::Soft, {-1, -1, 0}, {-1.5f, 0, 0}, {1.5f, 0, 0}},
        {"blob", engine::LightShadows::Blob, {-1, -1, 0}, {0, 0, 0}, {1.5f, 0, 0}},
    };
    for (const auto& c : cases) {
        Engine e;
        Camera* cam = AddCamera(e, {0, 6, -8}, {0, 0, 0});
        AddLight(e, c.light, c.mode)->shadowStrength = 0.8f;
        MeshRenderer* ground = AddBox(e, {0, -0.05f, 0}, {20, 0.1f, 20}, Color::White(), "Standard");
        // Only the red box is to cast, so the ground is taken out of the casters.
        ground->castShadows = false;
        AddBox(e, {0, 1.5f, 0}, {0.6f, 0.6f, 0.6f}, Color::Red(), "Standard");
        const Picture pic = Render(e);
        const Rgb shaded = pic.AtScreen(cam->WorldToScreenPoint(c.shaded));
        const Rgb lit = pic.AtScreen(cam->WorldToScreenPoint(c.lit));
        EXPECT_LT(Brightness(shaded) + 60, Brightness(lit)) << c.what;
        // A shadow with strength 0.8 must not be black: 150 is an average of 50 per channel.
        EXPECT_GT(Brightness(shaded), 150) << c.what << ": ambient light still reaches the shadow";
    }
    // Without shadows both points look the same.
    Engine e;
    // The control uses the same layout with shadows off. The points at x = -1.5 and 1.5 must then
    // match, which shows that the difference above came from the shadow and not from the position.
    Camera* cam = AddCamera(e, {0, 6, -8}, {0, 0, 0});
    AddLight(e, {-1, -1, 0}, engine::LightShadows::None);
    AddBox(e, {0, -0.05f, 0}, {20, 0.1f, 20}, Color::White(), "Standard");
    AddBox(e, {0, 1.5f, 0}, {0.6f, 0.6f, 0.6f}, Color::Red(), "Standard");
    const Picture pic = Render(e);
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({-1.5f, 0, 0})),
                  pic.AtScreen(cam->WorldToScreenPoint({1.5f, 0, 0})), 2, "no shadows");
}

// Rig parts draw as their primitive without a MeshRenderer: stretched to their size, centred at
// `center` in the part's own (rotated) space, lit in their colour, and casting shadows.
TEST_F(RenderTest, RigPartsDrawTheirShapeAtTheirCentreAndCastShadows) {
    Engine e;
    Camera* cam = AddCamera(e, {0, 6, -8}, {0, 0, 0});
    AddLight(e, {-1, -1, 0}, engine::LightShadows::Soft)->shadowStrength = 0.8f;
    MeshRenderer* ground = AddBox(e, {0, -0.05f, 0}, {20, 0.1f, 20}, Color::White(), "Standard");
    ground->castShadows = false;
    // Sets the joint's place and turn on the transform, and the shape with its offset on the part,
    // so the two can be told apart in the picture.
    auto addPart = [&](const char* name, Vector3 joint, Vector3 euler, engine::PrimitiveShape shape,
                       Vector3 size, Vector3 center, Color color) {
        GameObject* o = e.activeScene().CreateObject(name);
        o->transform().SetPosition(joint);
        o->transform().SetEulerAngles(euler);
        auto* part = o->AddComponent<engine::RigPart>();
        part->shape = shape;
        part->size = size;
        part->center = center;
        part->color = color;
        return part;
    };
    // A limb hanging from 0.4 to 1.6 m below its joint, the joint turned so that the limb points sideways.
    engine::RigPart* limb = addPart("Limb", {0.5f, 2, 0}, {0, 0, 90}, engine::PrimitiveShape::Box,
                                    {0.35f, 1.2f, 0.35f}, {0, -1.0f, 0}, Color::Red());
    const Vector3 joint = limb->transform().position();
    const Vector3 limbCentre = limb->transform().TransformPoint(limb->center);
    // The same offset with its sign turned, where the limb would appear if the centre were applied
    // the wrong way round.
    const Vector3 mirrored = limb->transform().TransformPoint(limb->center * -1.0f);
    // The offset is one metre long and the joint is turned by 90 degrees, so nearly all of it must
    // show in x. The check takes the absolute value and accepts either side.
    ASSERT_GT(std::abs(limbCentre.x - joint.x), 0.9f) << "the joint's turn moves the centre sideways";
    addPart("Head", {-2, 1, 1}, {}, engine::PrimitiveShape::Sphere, {0.8f, 0.5f, 0.8f}, {0, 0.1f, 0},
            Color::Green());
    // The head's joint is not turned, so its centre is just the sum: 1 + 0.1 = 1.1 in y.
    const Vector3 headCentre{-2, 1.1f, 1};
    // Neither of these two parts may show. Both are blue, a colour nothing else in the scene has,
    // so a trace of them would stand out.
    addPart("Marker", {2.5f, 0.6f, -1}, {}, engine::PrimitiveShape::None, {1, 1, 1}, {}, Color::Blue());
    addPart("Hidden", {-2.5f, 0.6f, -1}, {}, engine::PrimitiveShape::Capsule, {0.5f, 1.2f, 0.5f}, {},
            Color::Blue())
        ->SetEnabled(false);
    const Picture pic = Render(e);

    const Rgb l = pic.AtScreen(cam->WorldToScreenPoint(limbCentre));
    EXPECT_GT(l.r, 60);
    EXPECT_LT(l.g + l.b, 30) << "the limb, red in the shade of its side, at its centre";
    // The limb begins 1.0 - 0.6 = 0.4 m from its joint, so the joint itself is bare. Here the
    // pixel shows the ground behind, where red does not exceed green.
    for (const auto& [where, what] :
         {std::pair{joint, "at the joint"}, {mirrored, "on the joint's other side"}}) {
        const Rgb c = pic.AtScreen(cam->WorldToScreenPoint(where));
        EXPECT_LT(c.r, c.g + 20) << "nothing red " << what;
    }
    const Rgb h = pic.AtScreen(cam->WorldToScreenPoint(headCentre));
    EXPECT_GT(h.g, 60);
    EXPECT_LT(h.r + h.b, 30) << "the head, lit green";
    // The line of sight goes on to the white ground behind the part, at about x = 2.8 or -2.8 and
    // z = -0.2, where blue and red are nearly equal.
    for (const Vector3 p : {Vector3{2.5f, 0.6f, -1}, Vector3{-2.5f, 0.6f, -1}}) {
        const Rgb c = pic.AtScreen(cam->WorldToScreenPoint(p));
        EXPECT_LT(c.b, c.r + 20) << "a part without a shape, or disabled, draws nothing blue";
    }
    // The limb shades the ground along the light, like any caster.
    const Vector3 shaded{limbCentre.x - limbCentre.y, 0, limbCentre.z};
    // With this light a shadow lands as far towards -x as its caster is high, which gives the
    // shaded point above. The lit point lies 2.5 m the other way from the limb's centre, away from
    // that shadow.
    const Vector3 lit{limbCentre.x + 2.5f, 0, limbCentre.z};
    EXPECT_LT(Brightness(pic.AtScreen(cam->WorldToScreenPoint(shaded))) + 60,
              Brightness(pic.AtScreen(cam->WorldToScreenPoint(lit))));
    // The ground has castShadows off, Marker has no shape and Hidden is disabled, so none of the
    // three is counted.
    EXPECT_EQ(renderer_->stats().shadowCasters, 2) << "the limb and the head";
}

TEST_F(RenderTest, OutlinesRingTheSilhouette) {
    // Width 0 is the control: the same pixel must then show the clear colour.
    for (float width : {0.0f, 0.12f}) {
        Engine e;
        Camera* cam = AddCamera(e, {0, 0, -5}, {0, 0, 0});
        MeshRenderer* box = AddBox(e, {0, 0, 0}, {1, 1, 1}, Color::Red());
        box->material.outlineWidth = width;
        box->material.outlineColor = Color::Black();
        const Picture pic = Render(e);
        ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({0, 0, -0.5f})), {255, 0, 0}, 1, "the box itself");
        // The box's edge is at x = 0.5, so this point is 0.04 outside it, well within an outline
        // of 0.12. It is taken at the depth of the front face, z = -0.5, where the silhouette
        // lies.
        const Rgb edge = pic.AtScreen(cam->WorldToScreenPoint({0.54f, 0, -0.5f}));
        if (width > 0) {
            ExpectRgbNear(edge, {0, 0, 0}, 1, "outline just outside the edge");
        } else {
            ExpectRgbNear(edge, ToRgb(kClear), 1, "no outline");
        }
    }
}

TEST_F(RenderTest, GroundDecalsAndParticlesShowWhereTheyAre) {
    Engine e;
    // The camera looks almost straight down. The small offset in z keeps the view from being
    // parallel to the up axis, where LookAt would have no defined roll.
    Camera* cam = AddCamera(e, {0, 12, -0.01f}, {0, 0, 0});
    AddBox(e, {0, -0.05f, 0}, {30, 0.1f, 30}, Color::White());
    GameObject* marker = e.activeScene().CreateObject("Marker");
    auto* ring = marker->AddComponent<engine::Projector>();
    // With radius 3 and width 0.6, a point 2.7 from the centre is on the ring and one at 3.6 is
    // beyond it. The fill's alpha of 0 leaves the white ground visible inside.
    ring->radius = 3;
    ring->width = 0.6f;
    ring->color = Color::Red();
    ring->fillAlpha = 0;
    GameObject* fxObject = e.activeScene().CreateObject("Fx");
    fxObject->transform().SetPosition({-3, 1, 3});
    auto* fx = fxObject->AddComponent<engine::ParticleSystem>();
    // Stopping comes first, so that the one particle emitted below is the only one. Equal minimum
    // and maximum values take out the randomness, and zero speed and zero shape radius keep the
    // particle at the object's position.
    fx->Stop(true);
    fx->speedMin = fx->speedMax = 0;
    fx->shapeRadius = 0;
    fx->startSizeMin = fx->startSizeMax = 1.2f;
    fx->lifetimeMin = fx->lifetimeMax = 10;
    fx->startColor = fx->endColor = Color::Green();
    // Emitted after all settings are in place, so the particle starts out with them.
    fx->Emit(1);

    const Picture pic = Render(e);
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({2.7f, 0, 0})), {255, 0, 0}, 2, "on the ring");
    // A second point at the same distance but on the other axis shows that the band goes round and
    // is not just a stripe.
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({0, 0, -2.7f})), {255, 0, 0}, 2, "round the ring");
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({0, 0, 0})), {255, 255, 255}, 2, "inside the ring");
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({3.6f, 0, 0})), {255, 255, 255}, 2,
                  "outside the ring");
    ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({-3, 1, 3})), {0, 255, 0}, 3, "the particle");
    EXPECT_EQ(renderer_->stats().particles, 1);
}

TEST_F(RenderTest, InterfaceQuadsDrawInWindowPixelsAndRespectTheirClip) {
    Engine e;
    AddCamera(e, {0, 0, -5}, {0, 0, 0});
    engine::ui::UiDrawList list;
    // Adds one rectangle as four vertices, from the top left round to the bottom left, and two
    // triangles that share the diagonal from the first to the third. Indices count from the start
    // of the whole list, so base has to be read before the vertices are added.
    auto quad = [&list](float x0, float y0, float x1, float y1, uint8_t r, uint8_t g, uint8_t b, int clipW) {
        const auto base = static_cast<uint32_t>(list.vertices.size());
        list.vertices.push_back({x0, y0, 0, 0, r, g, b, 255});
        list.vertices.push_back({x1, y0, 1, 0, r, g, b, 255});
        list.vertices.push_back({x1, y1, 1, 1, r, g, b, 255});
        list.vertices.push_back({x0, y1, 0, 1, r, g, b, 255});
        engine::ui::UiDrawCommand cmd;
        // Read before the six indices are appended, so it is the position of the first of them.
        cmd.firstIndex = static_cast<uint32_t>(list.indices.size());
        cmd.indexCount = 6;
        cmd.clipX = static_cast<int32_t>(x0);
        cmd.clipY = static_cast<int32_t>(y0);
        cmd.clipW = clipW;
        // A width of 0 stands for no clipping, as the first quad shows by being drawn whole. For a
        // clipped quad the height of 1000 is more than the target has, so only the width cuts.
        cmd.clipH = clipW > 0 ? 1000 : 0;
        list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        list.commands.push_back(cmd);
    };
    quad(10, 20, 60, 50, 0, 0, 255, 0);
    // The clip covers x from 10 to 60, so the pixel at x = 40 is drawn and the one at x = 90 is
    // not.
    quad(10, 100, 110, 140, 255, 255, 0, 50);  // clipped to its left half

    // A glyph atlas whose left half is clear: text pixels show only where the atlas has alpha.
    const uint8_t atlasPixels[4] = {0, 255, 0, 255};
    engine::ui::UiAtlasImage atlas{2, 2, atlasPixels, 1};
    const auto textBase = static_cast<uint32_t>(list.vertices.size());
    // All four corners have the same atlas coordinates, so the whole quad reads one texel. In an
    // atlas two texels wide, 0.25 is the centre of the left column, where the alpha is 0.
    list.vertices.push_back({100, 200, 0.25f, 0.5f, 255, 255, 255, 255});
    list.vertices.push_back({140, 200, 0.25f, 0.5f, 255, 255, 255, 255});
    list.vertices.push_back({140, 240, 0.25f, 0.5f, 255, 255, 255, 255});
    list.vertices.push_back({100, 240, 0.25f, 0.5f, 255, 255, 255, 255});
    list.indices.insert(list.indices.end(),
                        {textBase, textBase + 1, textBase + 2, textBase, textBase + 2, textBase + 3});
    // Here the indices are already in the list, so the first one is found by going back six from
    // the end.
    list.commands.push_back(
        {engine::ui::UiTexture::FontAtlas, static_cast<uint32_t>(list.indices.size() - 6), 6, 0, 0, 0, 0});

    target_->Bind();
    renderer_->RenderEngine(e, kWidth, kHeight);
    // The interface goes on top of the finished scene; the other way round, the camera's clear
    // would wipe it out.
    renderer_->RenderUi(list, &atlas, kWidth, kHeight);
    const Picture pic(engine::ReadPixelsTopDown(kWidth, kHeight), kWidth, kHeight);
    ExpectRgbNear(pic.At(30, 30), {0, 0, 255}, 1, "quad at its window pixels, y down");
    ExpectRgbNear(pic.At(30, 60), ToRgb(kClear), 1, "below the quad");
    ExpectRgbNear(pic.At(40, 120), {255, 255, 0}, 1, "inside the clip");
    ExpectRgbNear(pic.At(90, 120), ToRgb(kClear), 1, "clipped away");
    ExpectRgbNear(pic.At(120, 220), ToRgb(kClear), 1, "transparent atlas texel");
}

TEST_F(RenderTest, MeshesAreUploadedOncePerShape) {
    Engine e;
    AddCamera(e, {0, 0, -20}, {0, 0, 0});
    for (int i = 0; i < 10; ++i)
        AddBox(e, {static_cast<float>(i) - 5, 0, 0}, {0.37f, 0.37f, 0.37f}, Color::Red());
    // The renderer is shared with the other tests and may hold their meshes already, so the counts
    // are compared with this starting value. No other test uses the size 0.37, so the boxes' mesh
    // is new.
    const size_t before = renderer_->cachedMeshCount();
    Render(e);
    EXPECT_EQ(renderer_->cachedMeshCount(), before + 1) << "ten boxes of one size share a mesh";
    Render(e);
    EXPECT_EQ(renderer_->cachedMeshCount(), before + 1);

    auto mesh = std::make_shared<engine::Mesh>(engine::MakeCone(0.5f, 1, 6));
    // The count rises by one, for the cone: the box shape this object was created with is replaced
    // before it is ever drawn.
    AddBox(e, {0, 2, 0}, {1, 1, 1}, Color::Blue())->SetMesh(mesh, 1);
    Render(e);
    EXPECT_EQ(renderer_->cachedMeshCount(), before + 2) << "a code-built mesh";
    e.activeScene().DestroyAll();
    // The test holds a reference of its own, so destroying the objects is not enough to free the
    // cone. Once both are gone the next Render drops it, while the boxes' mesh stays cached
    // without a user, which leaves before + 1.
    mesh.reset();
    Render(e);
    EXPECT_EQ(renderer_->cachedMeshCount(), before + 1) << "freed with its last user";
}

TEST_F(RenderTest, ShadersAlsoBuildAsGlsl300Es) {
    engine::WindowConfig config;
    config.hidden = true;
    config.width = 64;
    config.height = 64;
    config.gles = true;
    std::string error;
    auto gles = engine::Window::Create(config, error);
    // Only a missing context skips the test. If the shaders do not build, Init fails below and so
    // does the test.
    if (!gles) GTEST_SKIP() << "no GLES 3.0 context here: " << error;
    {
        // The shared renderer's GL objects belong to another context, so this one gets its own.
        // The block ends before gles.reset(), so that the renderer and the target are destroyed
        // while their context still exists.
        engine::Renderer renderer;
        ASSERT_TRUE(renderer.Init(error)) << error;
        engine::RenderTarget target;
        ASSERT_TRUE(target.Create(64, 64, error)) << error;
        Engine e;
        Camera* cam = AddCamera(e, {0, 1, -4}, {0, 0, 0});
        AddLight(e, {0.3f, -1, 0.4f}, engine::LightShadows::Soft);
        AddBox(e, {0, 0, 0}, {1, 1, 1}, Color::Red());
        target.Bind();
        renderer.RenderEngine(e, 64, 64);
        const Picture pic(engine::ReadPixelsTopDown(64, 64), 64, 64);
        ExpectRgbNear(pic.AtScreen(cam->WorldToScreenPoint({0, 0, 0})), {255, 0, 0}, 1, "GLES picture");
    }
    gles.reset();
}

TEST_F(RenderTest, ScreenshotModeWritesAPngOfTheRequestedSize) {
    tavrin::test::TempDir dir;
    Engine e(engine::EngineConfig{false});
    Camera* cam = AddCamera(e, {0, 2, -6}, {0, 0, 0});
    AddBox(e, {0, 0, 0}, {1.5f, 1.5f, 1.5f}, Color::Red());
    engine::WindowOptions options;
    options.width = 120;
    options.height = 200;
    options.screenshotPath = (dir / "shot.png").string();
    // At 60 frames per second this makes 0.25 * 60 = 15 frames, the count checked below.
    options.seconds = 0.25;
    int uiWidth = 0, uiHeight = 0;
    engine::ui::UiDrawList empty;
    // The loop is handed a pointer to the list, so the list is declared outside the callback and
    // lives as long as the loop runs. The sizes noted here show what the loop passes in.
    options.uiDrawList = [&](int w, int h) {
        uiWidth = w;
        uiHeight = h;
        return &empty;
    };
    std::string error;
    ASSERT_EQ(engine::RunWindowLoop(e, options, &error), 0) << error;
    EXPECT_EQ(e.time().frameCount, 15) << "a quarter second at 60 frames per second";
    EXPECT_EQ(uiWidth, 120);
    EXPECT_EQ(uiHeight, 200);

    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file contains, so the offsets below
    // can count four bytes to a pixel.
    stbi_uc* png = stbi_load(options.screenshotPath.c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(png) << "not a PNG: " << stbi_failure_reason();
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 200);
    const Vector3 s = cam->WorldToScreenPoint({0, 0, 0});
    // Rows in the file start at the top while screen points count from the bottom. A point at (60,
    // 100) is in row 200 - 1 - 100 = 99, so its offset is (99 * 120 + 60) * 4 = 47760.
    const size_t centre =
        (static_cast<size_t>(h - 1 - static_cast<int>(s.y)) * 120 + static_cast<size_t>(s.x)) * 4;
    EXPECT_EQ(png[centre], 255);
    EXPECT_EQ(png[centre + 1], 0);
    // The first byte is the red of the top left pixel, which the box does not reach.
    EXPECT_EQ(png[0], ToRgb(kClear).r);
    stbi_image_free(png);
}

// Records what the window loop forwards.
class RecordingSink final : public engine::PlatformInputSink {
  public:
    std::vector<std::string> events;
    void FingerDown(int64_t id, float x, float y) override { Add("down", id, x, y); }
    void FingerMove(int64_t id, float x, float y) override { Add("move", id, x, y); }
    void FingerUp(int64_t id, float x, float y) override { Add("up", id, x, y); }
    void Key(std::string_view name, bool down) override {
        events.push_back("key " + std::string(name) + (down ? " down" : " up"));
    }

  private:
    // Coordinates are cut to whole numbers, so an event has one exact text to compare, such as
    // "down 0 40,60".
    void Add(const char* what, int64_t id, float x, float y) {
        events.push_back(std::string(what) + " " + std::to_string(id) + " " +
                         std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }
};

// SDL keeps the two kinds of event in different members of a union. A motion carries a mask of the
// buttons held, while a press or release names one button, here the left one; the buttons argument
// matters only for motion.
void PushMouse(Uint32 type, int x, int y, Uint32 buttons) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.x = x;
        ev.motion.y = y;
        ev.motion.state = buttons;
    } else {
        ev.button.x = x;
        ev.button.y = y;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&ev);
}

void PushKey(Uint32 type, SDL_Keycode key, bool repeat = false) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.keysym.sym = key;
    ev.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&ev);
}

TEST_F(RenderTest, WindowLoopForwardsMouseAndKeysAndStopsOnQuit) {
    // The SDL queue belongs to the process, and windows of earlier tests may have left events in
    // it. They must go before the test queues its own, or they could turn up among the recorded
    // ones.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    PushMouse(SDL_MOUSEMOTION, 5, 5, 0);  // hovering is not a finger
    PushMouse(SDL_MOUSEBUTTONDOWN, 40, 60, 0);
    PushMouse(SDL_MOUSEMOTION, 45, 70, SDL_BUTTON_LMASK);
    PushMouse(SDL_MOUSEBUTTONUP, 45, 70, 0);
    PushKey(SDL_KEYDOWN, SDLK_LEFT);
    PushKey(SDL_KEYDOWN, SDLK_LEFT, true);  // auto-repeat is dropped
    PushKey(SDL_KEYUP, SDLK_LEFT);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Everything is queued before the loop starts. The quit event comes last, so the events before
    // it are forwarded first and the loop then ends without a time limit.
    SDL_PushEvent(&quit);

    Engine e(engine::EngineConfig{false});
    RecordingSink sink;
    engine::WindowOptions options;
    options.width = 100;
    options.height = 100;
    options.hidden = true;
    options.input = &sink;
    std::string error;
    ASSERT_EQ(engine::RunWindowLoop(e, options, &error), 0) << error;
    EXPECT_TRUE(e.quitRequested());
    // Five of the seven events arrive: the hover and the repeated key are missing. The mouse
    // appears as finger 0, with its window coordinates unchanged.
    const std::vector<std::string> expected = {"down 0 40,60", "move 0 45,70", "up 0 45,70", "key Left down",
                                               "key Left up"};
    EXPECT_EQ(sink.events, expected);
}

// A main texture is sampled at the mesh's coordinates and multiplied with the colour; removing it brings
// the plain colour back. Points at texel centres of a 2 x 2 texture read its texels exactly.
TEST_F(RenderTest, MainTextureIsSampledAndMultipliedWithTheColour) {
    Engine e;
    Camera* cam = AddCamera(e, {0, 0, -3}, {0, 0, 0});
    // The box is 0.05 thick, so the face towards the camera is at z = -0.025.
    MeshRenderer* quad = AddBox(e, {0, 0, 0}, {1, 1, 0.05f}, Color::White());
    auto texture = std::make_shared<engine::Texture>();
    texture->name = "quadrants";
    texture->width = texture->height = 2;
    // Three bytes to a texel, row after row from the top.
    texture->pixels = {255, 0, 0,   255, 0,   255, 0, 255,   // top row: red, green
                       0,   0, 255, 255, 255, 255, 0, 255};  // bottom row: blue, yellow
    quad->material.SetMainTexture(engine::TexturePtr(texture));
    // The front face spans -0.5..0.5 in x and y, and its coordinates are those of the face's plane.
    const float face = -0.025f;
    const Vector3 points[] = {
        {-0.25f, 0.25f, face}, {0.25f, 0.25f, face}, {-0.25f, -0.25f, face}, {0.25f, -0.25f, face}};
    const Picture textured = Render(e);
    for (const Vector3& p : points) {
        // The picture is checked against the texture's own Sample. Coordinates repeat, so -0.25
        // reads as 0.75, and v runs upwards: the first point reads (0.75, 0.25), yellow, and the
        // last one (0.25, 0.75), red. Their sums are 510 and 255, which is why these two are
        // compared below.
        const Color want = texture->Sample({p.x, p.y});
        ExpectRgbNear(textured.AtScreen(cam->WorldToScreenPoint(p)), ToRgb(want), 2,
                      "texel at " + std::to_string(p.x) + ", " + std::to_string(p.y));
    }
    // The four points see four different texels.
    EXPECT_NE(Brightness(textured.AtScreen(cam->WorldToScreenPoint(points[0]))),
              Brightness(textured.AtScreen(cam->WorldToScreenPoint(points[3]))));

    // Only green is halved, so the yellow texel turns from 255, 255, 0 into 255, 128, 0 while red
    // and blue stay as they were.
    quad->material.color = {1, 0.5f, 1, 1};
    const Picture tinted = Render(e);
    for (const Vector3& p : points) {
        const Color t = texture->Sample({p.x, p.y});
        ExpectRgbNear(tinted.AtScreen(cam->WorldToScreenPoint(p)), ToRgb({t.r, t.g * 0.5f, t.b, 1}), 2,
                      "tinted texel");
    }

    // The tint remains in the material, so the plain face is 255, 128, 255 and not white.
    quad->material.RemoveMainTexture();
    const Picture plain = Render(e);
    for (const Vector3& p : points)
        ExpectRgbNear(plain.AtScreen(cam->WorldToScreenPoint(p)), {255, 128, 255}, 2, "untextured");

    // By name from the library, repeated by the scale: a generated checker alternates across the face.
    quad->material.color = Color::White();
    quad->material.mainTexture = "checker";
    quad->material.mainTextureScale = {1, 1};
    const Picture checker = Render(e);
    // One repeat a metre holds eight squares: points 1/8 m apart sit on neighbouring squares.
    const Rgb a = checker.AtScreen(cam->WorldToScreenPoint({0.0625f, 0.0625f, face}));
    // A square is 0.125 wide, so 0.0625 and 0.1875 are the middles of the first and the second
    // one, clear of any edge. Which of them is the lighter does not matter, hence the absolute
    // difference.
    const Rgb b = checker.AtScreen(cam->WorldToScreenPoint({0.1875f, 0.0625f, face}));
    EXPECT_GT(std::abs(Brightness(a) - Brightness(b)), 60);
}

// Fresh processes without a display: the window and the loop report it instead of crashing.
TEST(WindowWithoutDisplay, FailsWithAClearMessage) {
    // In this style the child process starts the test program afresh, so it does not inherit an
    // SDL that earlier tests have already set up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The environment is changed only in the child. Naming the x11 driver keeps SDL from falling
    // back on another one that needs no display. The exit code is 0 only if creating the window
    // failed and the loop returned 1; the pattern then looks for the message on both sides of the
    // bar.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", "x11", 1);
            std::string error;
            const bool noWindow = !engine::Window::Create({}, error);
            Engine e;
            std::string loopError;
            const int code = engine::RunWindowLoop(e, {}, &loopError);
            std::fprintf(stderr, "%s|%s\n", error.c_str(), loopError.c_str());
            std::exit(noWindow && code == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "no display.*\\|no display");
}

}  // namespace
