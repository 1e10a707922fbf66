// Scene files build the graphics components with their declared fields; ground decal rings; looks by name.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/graphics_components.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/projector.h"
#include "engine/scene/json_scene_loader.h"

namespace {

using engine::Color;
using engine::Engine;
using engine::Vector3;

// Loads a scene from text and checks that the declared fields reach the graphics components, with
// enums given as numbers and colours as hex text or arrays. The component types are registered
// first, then the text is prepared and built into the active scene, and only then are objects
// looked up by name. The other tests need no scene: they check shader names, the material's
// derived values and the generated ring texture.
constexpr const char* kScene = R"({
  "objects": [
    { "name": "Cam", "position": [0, 8, -10], "rotation": [35, 0, 0], "components": [
      { "type": "Camera", "fields": { "projection": 1, "orthographicSize": 7, "depth": 2,
                                      "clearMode": 1, "clearColor": "#FF8000", "farClipPlane": 80 } } ] },
    { "name": "Sun", "rotation": [50, 30, 0], "components": [
      { "type": "Light", "fields": { "intensity": 0.8, "shadows": 2, "ambientColor": [0.2, 0.3, 0.4] } } ] },
    { "name": "Rock", "components": [
      { "type": "MeshRenderer", "fields": { "shape": 4, "radius": 0.7, "height": 1.5, "segments": 7,
          "castShadows": false,
          "material": { "color": [0.5, 0.25, 1, 1], "shader": "Custom/Grayscale", "outlineWidth": 0.05,
                        "transparent": true } } } ] },
    { "name": "Marker", "components": [
      { "type": "Projector", "fields": { "radius": 3, "width": 0.6, "color": [1, 0, 0, 0.5] } } ] },
    { "name": "Fx", "components": [
      { "type": "ParticleSystem", "fields": { "playOnAwake": false, "emissionRate": 0, "bursts": [ { "time": 0.25, "count": 12 } ],
          "renderMode": 1, "seed": 99 } } ] }
  ]
})";

TEST(GraphicsScene, SceneFilesBuildTheComponentsWithTheirFields) {
    engine::RegisterGraphicsComponents();
    Engine e;
    engine::JsonSceneLoader loader;
    std::string error;
    auto prepared = loader.PrepareText("graphics.json", kScene, error);
    // Building needs the prepared result, so a parse error stops the test here and prints its
    // text.
    ASSERT_TRUE(prepared) << error;
    ASSERT_TRUE(loader.Build(e.activeScene(), prepared, error)) << error;

    auto* cam = e.activeScene().Find("Cam")->GetComponent<engine::Camera>();
    ASSERT_TRUE(cam);
    // The file gives the number 1, so the values of this enum are part of the file format;
    // renumbering it would change what existing scenes mean. The same goes for clearMode, shadows,
    // shape and renderMode.
    EXPECT_EQ(cam->projection, engine::CameraProjection::Orthographic);
    EXPECT_EQ(cam->orthographicSize, 7.0f);
    EXPECT_EQ(cam->clearMode, engine::CameraClear::SkyGradient);
    // The hex pair 80 is 128, hence 128 / 255 and not exactly 0.5; the missing alpha pair reads as
    // opaque.
    EXPECT_EQ(cam->clearColor, Color(1, 128.0f / 255.0f, 0, 1));
    EXPECT_EQ(engine::Camera::Main(e), cam);

    auto* sun = e.activeScene().Find("Sun")->GetComponent<engine::Light>();
    ASSERT_TRUE(sun);
    EXPECT_EQ(sun->shadows, engine::LightShadows::Blob);
    EXPECT_FLOAT_EQ(sun->intensity, 0.8f);
    const Vector3 dir = sun->direction();
    // The downward part is sin(50), about 0.77, and the yaw of 30 does not change it, so y is
    // about -0.77.
    EXPECT_LT(dir.y, -0.7f) << "a sun tilted 50 degrees shines downwards";

    auto* rock = e.activeScene().Find("Rock")->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(rock);
    EXPECT_EQ(rock->shape.shape, engine::MeshShape::Cone);
    EXPECT_EQ(rock->shape.segments, 7);
    EXPECT_FALSE(rock->castShadows);
    EXPECT_EQ(rock->material.look(), engine::ShaderLook::Grayscale);
    // The file sets no grayAmount: the grayscale look alone makes the material fully gray.
    EXPECT_EQ(rock->material.EffectiveGray(), 1.0f);
    EXPECT_TRUE(rock->IsTransparent());
    EXPECT_FLOAT_EQ(rock->material.outlineWidth, 0.05f);

    auto* marker = e.activeScene().Find("Marker")->GetComponent<engine::Projector>();
    ASSERT_TRUE(marker);
    // The band lies inside the radius: (3 - 0.6) / 3 = 0.8.
    EXPECT_FLOAT_EQ(marker->InnerFraction(), 0.8f);

    auto* fx = e.activeScene().Find("Fx")->GetComponent<engine::ParticleSystem>();
    ASSERT_TRUE(fx);
    ASSERT_EQ(fx->bursts.size(), 1u);
    EXPECT_EQ(fx->bursts[0].count, 12);
    // Checked before Play, which would start the emission in any case.
    EXPECT_FALSE(fx->isEmitting()) << "playOnAwake off";
    fx->Play();
    // Twenty frames are about 0.33 s, just past the burst at 0.25 s. With a rate of 0 the burst is
    // the only source, so exactly 12 particles are there.
    e.RunFrames(20);
    EXPECT_EQ(fx->particleCount(), 12u);
}

TEST(GraphicsScene, LooksAreReadByName) {
    struct Case {
        const char* name;
        engine::ShaderLook look;
    };
    // Longer names map to the same look as the short one, and an unknown name falls back to
    // Standard instead of failing.
    const Case cases[] = {
        {"Standard", engine::ShaderLook::Standard},     {"Toon", engine::ShaderLook::Toon},
        {"Toon/Lit Outline", engine::ShaderLook::Toon}, {"Custom/Grayscale", engine::ShaderLook::Grayscale},
        {"Unlit", engine::ShaderLook::Unlit},           {"Something/Else", engine::ShaderLook::Standard},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::ParseShaderLook(c.name), c.look) << c.name;
    engine::Material m;
    m.grayAmount = 0.3f;
    m.shader = "Toon";
    // Under a look other than grayscale the material's own amount counts.
    EXPECT_FLOAT_EQ(m.EffectiveGray(), 0.3f);
    m.tint = {0.5f, 1, 1, 0.5f};
    // The base colour is left at its default, so the result equals the tint, alpha included.
    EXPECT_EQ(m.FinalColor(), Color(0.5f, 1, 1, 0.5f));
}

TEST(GraphicsScene, RingTextureIsOpaqueOnTheBandAndFaintInside) {
    const int size = 64;
    const auto ring = engine::MakeRingTexture(size, 0.5f, 0.2f);
    ASSERT_EQ(ring.size(), static_cast<size_t>(size * size));
    // Texels are stored row by row, one value each.
    auto at = [&](int x, int y) { return ring[static_cast<size_t>(y * size + x)]; };
    EXPECT_EQ(at(0, 0), 0) << "corner outside the ring";
    EXPECT_EQ(at(48, 32), 255) << "on the band (three quarters of the radius)";
    // A fill alpha of 0.2 gives 0.2 * 255 = 51; the tolerance of 1 allows for rounding.
    EXPECT_NEAR(at(32, 32), 51, 1) << "the inner disc at fillAlpha";
    // Swapping x and y keeps the distance from the centre, so the value must be the same.
    EXPECT_EQ(at(32, 48), at(48, 32)) << "round";
}

}  // namespace
