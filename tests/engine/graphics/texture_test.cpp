// Textures: PNG decoding, the generated looks, the library's look-up order, a material's main texture
// from code and from scene files, and the texture coordinates the generated meshes carry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/graphics_components.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/mesh_shapes.h"
#include "engine/graphics/texture.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/log.h"
#include "tests/support/test_support.h"

namespace {

using engine::Color;
using engine::Texture;
using engine::TextureLibrary;
using engine::TexturePtr;
using engine::Vector2;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path DataDir() {
    return tavrin::test::SourceDir() / "tests" / "data";
}

::testing::AssertionResult SameColor(Color got, Color want, float tolerance = 1.0f / 255.0f) {
    if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
        std::fabs(got.b - want.b) <= tolerance && std::fabs(got.a - want.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ") vs (" << want.r << ", "
           << want.g << ", " << want.b << ", " << want.a << ")";
}

// Each test starts from an empty library reading the test data folder.
class TextureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TextureLibrary::Global().Clear();
        TextureLibrary::Global().SetDirectory(DataDir());
    }
    void TearDown() override {
        TextureLibrary::Global().Clear();
        TextureLibrary::Global().SetDirectory({});
    }
};

TEST_F(TextureTest, PngFilesDecodeToRgbaTopRowFirst) {
    std::string error;
    TexturePtr rgba = engine::textures::LoadPng(DataDir() / "texture_2x2.png", error);
    ASSERT_TRUE(rgba) << error;
    EXPECT_EQ(rgba->name, "texture_2x2");
    ASSERT_EQ(rgba->width, 2);
    ASSERT_EQ(rgba->height, 2);
    EXPECT_TRUE(SameColor(rgba->Pixel(0, 0), {1, 0, 0, 1}));
    EXPECT_TRUE(SameColor(rgba->Pixel(1, 0), {0, 1, 0, 1}));
    EXPECT_TRUE(SameColor(rgba->Pixel(0, 1), {0, 0, 1, 1}));
    EXPECT_TRUE(SameColor(rgba->Pixel(1, 1), {1, 1, 1, 128.0f / 255.0f}));

    // A palette image comes out as RGBA as well.
    TexturePtr palette = engine::textures::LoadPng(DataDir() / "texture_palette.png", error);
    ASSERT_TRUE(palette) << error;
    ASSERT_EQ(palette->width, 3);
    ASSERT_EQ(palette->pixels.size(), 3u * 4u);
    EXPECT_TRUE(SameColor(palette->Pixel(1, 0), {1, 128.0f / 255.0f, 0, 1}));

    // Broken data: a truncated file, text, nothing; and a missing file.
    std::vector<uint8_t> truncated = ReadBytes(DataDir() / "texture_2x2.png");
    truncated.resize(truncated.size() / 2);
    const std::string textBytes = "not a png";
    for (const auto& bytes :
         {truncated, std::vector<uint8_t>(textBytes.begin(), textBytes.end()), std::vector<uint8_t>{}}) {
        error.clear();
        EXPECT_FALSE(engine::textures::DecodePng(bytes, "bad", error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(engine::textures::LoadPng(DataDir() / "no_such.png", error));
    EXPECT_NE(error.find("no_such.png"), std::string::npos);
}

TEST_F(TextureTest, SamplingRepeatsWithVUpwards) {
    std::string error;
    TexturePtr t = engine::textures::LoadPng(DataDir() / "texture_2x2.png", error);
    ASSERT_TRUE(t) << error;
    struct Case {
        Vector2 uv;
        Color expected;
    };
    const Case cases[] = {
        {{0.25f, 0.75f}, {1, 0, 0, 1}},   // top left
        {{0.75f, 0.75f}, {0, 1, 0, 1}},   // top right
        {{0.25f, 0.25f}, {0, 0, 1, 1}},   // bottom left
        {{1.25f, -0.75f}, {0, 0, 1, 1}},  // repeats both ways
        {{-0.25f, 2.75f}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(SameColor(t->Sample(c.uv), c.expected)) << c.uv.x << ", " << c.uv.y;
}

TEST_F(TextureTest, GeneratedLooksTileAndDiffer) {
    // Kept as byte strings: GCC 12 warns falsely inside the ordering of byte vectors.
    std::set<std::string> seen;
    for (const char* name : {"white", "checker", "stripes", "noise"}) {
        TexturePtr t = engine::textures::Generate(name);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(t->name, name);
        ASSERT_EQ(t->pixels.size(), static_cast<size_t>(t->width * t->height * 4)) << name;
        EXPECT_TRUE(seen.insert(std::string(t->pixels.begin(), t->pixels.end())).second) << name << " looks like another";
        // Opaque, light enough for the material colour to show, and the same across the seams.
        for (int32_t y = 0; y < t->height; ++y) {
            for (int32_t x = 0; x < t->width; ++x) {
                const Color c = t->Pixel(x, y);
                ASSERT_EQ(c.a, 1.0f) << name;
                ASSERT_GE(c.r, 0.75f) << name;
            }
        }
        if (std::string(name) != "white") {
            const Color first = t->Pixel(0, 0);
            bool varies = false;
            for (int32_t x = 0; x < t->width && !varies; ++x) varies = !(t->Pixel(x, 0) == first);
            EXPECT_TRUE(varies) << name;
        }
    }
    // Checker squares alternate across a cell edge.
    TexturePtr checker = engine::textures::Generate("checker");
    EXPECT_FALSE(checker->Pixel(7, 0) == checker->Pixel(8, 0));
    EXPECT_TRUE(checker->Pixel(0, 0) == checker->Pixel(8, 8));
    EXPECT_FALSE(engine::textures::Generate("plaid"));
}

TEST_F(TextureTest, LibraryFindsAddedThenGeneratedThenFilesAndWarnsOnceForMissing) {
    TextureLibrary& library = TextureLibrary::Global();
    engine::text::LogCapture log;
    // A file by its name, with or without the extension; both answers are kept.
    TexturePtr file = library.Find("texture_2x2");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->width, 2);
    EXPECT_EQ(library.Find("texture_2x2"), file);
    EXPECT_TRUE(library.Find("texture_2x2.png"));
    // Generated looks; a texture added by code wins over both.
    EXPECT_EQ(library.Find("checker")->width, 64);
    Texture tiny;
    tiny.width = tiny.height = 1;
    tiny.pixels = {10, 20, 30, 255};
    library.Add("checker", tiny);
    EXPECT_EQ(library.Find("checker")->width, 1);
    EXPECT_EQ(library.Find("checker")->name, "checker");
    // Missing: null, one warning however often asked, until something of that name is added.
    EXPECT_FALSE(library.Find("nowhere"));
    EXPECT_FALSE(library.Find("nowhere"));
    EXPECT_EQ(log.Count("Texture 'nowhere'"), 1u);
    library.Add("nowhere", tiny);
    EXPECT_TRUE(library.Find("nowhere"));
    EXPECT_FALSE(library.Find(""));
}

TEST_F(TextureTest, MaterialMainTextureFromCodeByNameAndRemoved) {
    engine::Material m;
    EXPECT_FALSE(m.MainTexture());
    // By name: resolved through the library.
    EXPECT_TRUE(m.SetMainTexture("stripes"));
    EXPECT_EQ(m.mainTexture, "stripes");
    EXPECT_EQ(m.MainTexture(), TextureLibrary::Global().Find("stripes"));
    // An unknown name changes nothing.
    EXPECT_FALSE(m.SetMainTexture("nowhere"));
    EXPECT_EQ(m.mainTexture, "stripes");
    // From code: that texture, until the name is changed to another.
    auto own = std::make_shared<Texture>();
    own->name = "own";
    own->width = own->height = 1;
    own->pixels = {1, 2, 3, 4};
    m.SetMainTexture(TexturePtr(own));
    EXPECT_EQ(m.mainTexture, "own");
    EXPECT_EQ(m.MainTexture(), own);
    m.mainTexture = "checker";
    EXPECT_EQ(m.MainTexture(), TextureLibrary::Global().Find("checker"));
    // Copies share it; removing takes both the name and the data.
    m.SetMainTexture(TexturePtr(own));
    const engine::Material copy = m;
    EXPECT_EQ(copy.MainTexture(), own);
    m.RemoveMainTexture();
    EXPECT_FALSE(m.MainTexture());
    EXPECT_TRUE(m.mainTexture.empty());
    EXPECT_FALSE(m.mainTextureData);
    m.SetMainTexture(TexturePtr());
    EXPECT_FALSE(m.MainTexture());
}

TEST_F(TextureTest, SceneFilesNameTheMainTexture) {
    engine::RegisterGraphicsComponents();
    engine::Engine e;
    engine::JsonSceneLoader loader;
    std::string error;
    auto prepared = loader.PrepareText("textured.json", R"({"objects": [
      {"name": "Crate", "components": [{"type": "MeshRenderer", "fields": {
          "material": {"color": [1, 0.5, 0.5, 1], "mainTexture": "checker", "mainTextureScale": [2, 3]}}}]},
      {"name": "Plain", "components": [{"type": "MeshRenderer"}]}]})",
                                       error);
    ASSERT_TRUE(prepared) << error;
    ASSERT_TRUE(loader.Build(e.activeScene(), prepared, error)) << error;
    auto* crate = e.activeScene().Find("Crate")->GetComponent<engine::MeshRenderer>();
    auto* plain = e.activeScene().Find("Plain")->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(crate && plain);
    EXPECT_EQ(crate->material.mainTexture, "checker");
    EXPECT_EQ(crate->material.mainTextureScale.x, 2.0f);
    EXPECT_EQ(crate->material.mainTextureScale.y, 3.0f);
    ASSERT_TRUE(crate->material.MainTexture());
    EXPECT_EQ(crate->material.MainTexture()->width, 64);
    EXPECT_FALSE(plain->material.MainTexture());
}

TEST_F(TextureTest, TextureForEveryRendererUnderAnObject) {
    engine::Engine e;
    engine::Scene& scene = e.activeScene();
    engine::GameObject* root = scene.CreateObject("Variant");
    engine::GameObject* body = scene.CreateObject("Body", root);
    engine::GameObject* hidden = scene.CreateObject("Hat", body);
    hidden->SetActive(false);
    engine::GameObject* other = scene.CreateObject("Other");
    for (engine::GameObject* o : {root, body, hidden, other}) o->AddComponent<engine::MeshRenderer>();
    engine::text::LogCapture log;
    EXPECT_EQ(engine::SetMainTextureInChildren(*root, "nowhere"), 0);
    EXPECT_EQ(engine::SetMainTextureInChildren(*root, ""), 0);
    EXPECT_EQ(engine::SetMainTextureInChildren(*root, "noise"), 3);
    for (engine::GameObject* o : {root, body, hidden}) {
        const engine::Material& m = o->GetComponent<engine::MeshRenderer>()->material;
        EXPECT_EQ(m.mainTexture, "noise") << o->name();
        EXPECT_EQ(m.MainTexture(), TextureLibrary::Global().Find("noise")) << o->name();
    }
    EXPECT_FALSE(other->GetComponent<engine::MeshRenderer>()->material.MainTexture());
}

// Generated meshes carry texture coordinates one repeat a metre, each face's running along its plane.
TEST_F(TextureTest, GeneratedMeshesCarryPlanarTextureCoordinates) {
    const engine::Mesh box = engine::MakeBox({2, 1, 3});
    ASSERT_FALSE(box.vertices.empty());
    std::set<std::pair<float, float>> frontCorners;
    for (const auto& v : box.vertices) {
        // u and v are two of the position's coordinates (signs aside): the axes the face spans.
        const float ax = std::fabs(v.normal.x), ay = std::fabs(v.normal.y), az = std::fabs(v.normal.z);
        const float u = std::fabs(v.uv.x), w = std::fabs(v.uv.y);
        if (ax > 0.9f) {
            EXPECT_FLOAT_EQ(u, std::fabs(v.position.z));
            EXPECT_FLOAT_EQ(w, std::fabs(v.position.y));
        } else if (ay > 0.9f) {
            EXPECT_FLOAT_EQ(u, std::fabs(v.position.x));
            EXPECT_FLOAT_EQ(w, std::fabs(v.position.z));
        } else {
            ASSERT_GT(az, 0.9f);
            EXPECT_FLOAT_EQ(u, std::fabs(v.position.x));
            EXPECT_FLOAT_EQ(w, std::fabs(v.position.y));
        }
        // The face towards -Z, seen by a camera looking along +Z: u grows to the right (+X), v upwards.
        if (v.normal.z < -0.9f) {
            EXPECT_FLOAT_EQ(v.uv.x, v.position.x);
            EXPECT_FLOAT_EQ(v.uv.y, v.position.y);
            frontCorners.insert({v.uv.x, v.uv.y});
        }
    }
    EXPECT_EQ(frontCorners.size(), 4u);
    // Every generated shape has coordinates that vary over it.
    for (engine::MeshShape shape :
         {engine::MeshShape::Sphere, engine::MeshShape::Capsule, engine::MeshShape::Cylinder,
          engine::MeshShape::Cone, engine::MeshShape::Plane, engine::MeshShape::Terrain}) {
        engine::ShapeParams params;
        params.shape = shape;
        const engine::Mesh mesh = engine::BuildShape(params);
        ASSERT_FALSE(mesh.vertices.empty());
        std::set<std::pair<float, float>> uvs;
        for (const auto& v : mesh.vertices) uvs.insert({v.uv.x, v.uv.y});
        EXPECT_GT(uvs.size(), 4u) << static_cast<int>(shape);
    }
}

}  // namespace
