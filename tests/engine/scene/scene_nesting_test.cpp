// Deeply nested scene text: a deep but sane hierarchy loads; hostile nesting is refused with a message
// before the recursive object reader sees it (it used to exhaust the stack); brackets in strings and
// comments do not count.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/scene/json_scene_loader.h"
#include "engine/text/resources.h"

namespace {

// A scene whose one root has `levels - 1` nested descendants, the deepest named "Deepest".
std::string NestedScene(int levels) {
    std::string text = R"({"objects":[)";
    for (int i = 1; i < levels; ++i) text += R"({"children":[)";
    text += R"({"name":"Deepest"})";
    for (int i = 1; i < levels; ++i) text += "]}";
    return text + "]}";
}

int Ancestors(const engine::GameObject* object) {
    int count = 0;
    for (const engine::GameObject* p = object->parent(); p; p = p->parent()) ++count;
    return count;
}

TEST(SceneNesting, DeepHierarchiesLoadAndHostileNestingIsRefused) {
    struct Case {
        int levels;
        bool loads;
    };
    // Each object level takes two JSON levels (the object and its "children" array), plus the scene's own.
    const Case cases[] = {{1, true}, {20, true}, {127, true}, {128, false}, {20000, false}};
    engine::Engine engine;
    engine::JsonSceneLoader loader(engine::text::Resources::Root());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        std::string error;
        const auto prepared = loader.PrepareText("scenes/Deep.json", NestedScene(c.levels), error);
        ASSERT_EQ(prepared != nullptr, c.loads) << error;
        if (!c.loads) {
            EXPECT_EQ(error, "scenes/Deep.json: the JSON text nests deeper than 256 levels");
            continue;
        }
        engine::Scene& scene = engine.ResetActiveScene("Deep");
        scene.BeginBuild();
        ASSERT_TRUE(loader.Build(scene, prepared, error)) << error;
        scene.EndBuild();
        EXPECT_EQ(scene.objects().size(), static_cast<size_t>(c.levels));
        const engine::GameObject* deepest = nullptr;
        for (const auto& object : scene.objects())
            if (object->name() == "Deepest") deepest = object.get();
        ASSERT_NE(deepest, nullptr);
        EXPECT_EQ(Ancestors(deepest), c.levels - 1);
    }
}

TEST(SceneNesting, BracketsInStringsAndCommentsDoNotCount) {
    const std::string brackets(600, '[');
    const std::string text = "// " + std::string(600, '{') + "\n/* " + brackets + " */\n" +
                             R"({"name":"S","objects":[{"name":"a\"[[)" + brackets + R"("}]})";
    engine::Engine engine;
    engine::JsonSceneLoader loader(engine::text::Resources::Root());
    std::string error;
    const auto prepared = loader.PrepareText("scenes/Brackets.json", text, error);
    ASSERT_NE(prepared, nullptr) << error;
    ASSERT_EQ(prepared->list.objects.size(), 1u);
    EXPECT_EQ(prepared->list.objects[0].name, "a\"[[" + brackets);
}

}  // namespace
