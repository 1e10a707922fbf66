// Shared by the scene tests: probe components with one field of every kind, and a throw-away assets
// folder with a build list, scenes and templates, loaded through a real engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/component_registry.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/scene/demo_components.h"
#include "engine/scene/json_scene_loader.h"
#include "tests/support/test_support.h"

namespace scene_test {

enum class Mood : int32_t { Calm = 0, Cross = 1, Furious = 2 };

struct Stats {
    float weight = 1.0f;
    int32_t count = 0;
    engine::Ref<engine::GameObject> owner;
    void Fields(engine::FieldVisitor& v) {
        v("weight", weight);
        v("count", count);
        v("owner", owner);
    }
};

// A component without fields, a target for component references of another type.
class Marker : public engine::Component {
    ENGINE_COMPONENT(Marker)
};

// One field of each kind; Awake records what it saw, so tests can tell when fields were set.
class Probe : public engine::Component {
    ENGINE_COMPONENT(Probe)
  public:
    bool flag = false;
    int32_t i32 = 0;
    int64_t i64 = 0;
    float f = 0.0f;
    double d = 0.0;
    std::string s = "default";
    std::optional<std::string> os = std::string("set");
    Mood mood = Mood::Calm;
    engine::Vector2 v2;
    engine::Vector3 v3{1, 1, 1};
    engine::Quaternion q;
    engine::Color c;
    engine::Ref<engine::GameObject> target;
    engine::Ref<Probe> peer;
    engine::Ref<engine::Component> anyComponent;
    Stats stats;
    std::optional<Stats> extra;
    std::vector<int32_t> numbers;
    std::vector<Stats> entries;
    std::vector<engine::Ref<engine::GameObject>> targets;

    // What Awake saw.
    bool awoken = false;
    int32_t awakeI32 = -1;
    bool awakePeerSet = false;
    bool awakeTargetSet = false;
    bool destroyed = false;
    static inline std::vector<std::string> awakeOrder;

    void VisitFields(engine::FieldVisitor& v) override {
        v("flag", flag);
        v("i32", i32);
        v("i64", i64);
        v("f", f);
        v("d", d);
        v("s", s);
        v("os", os);
        v("mood", mood);
        v("v2", v2);
        v("v3", v3);
        v("q", q);
        v("c", c);
        v("target", target);
        v("peer", peer);
        v("anyComponent", anyComponent);
        v("stats", stats);
        v("extra", extra);
        v("numbers", numbers);
        v("entries", entries);
        v("targets", targets);
    }
    void Awake() override {
        awoken = true;
        awakeI32 = i32;
        awakePeerSet = peer.Get() != nullptr;
        awakeTargetSet = target.Get() != nullptr;
        awakeOrder.push_back(gameObject().name());
    }
    void OnDestroy() override { destroyed = true; }
};

// A scene singleton: Instance() caches the first one and finds again once it is gone.
class Director : public engine::Component, public engine::SceneSingleton<Director> {
    ENGINE_COMPONENT(Director)
  public:
    int32_t id = 0;
    void VisitFields(engine::FieldVisitor& v) override { v("id", id); }
};

inline void RegisterTestComponents() {
    engine::RegisterEngineComponents();
    auto& registry = engine::ComponentRegistry::Global();
    registry.Register<Marker>();
    registry.Register<Probe>();
    registry.Register<Director>();
}

// An assets folder of its own and an engine whose scenes come from it.
class SceneTest : public ::testing::Test {
  protected:
    SceneTest() : loader(std::make_shared<engine::JsonSceneLoader>(dir.Path())) {
        RegisterTestComponents();
        Probe::awakeOrder.clear();
        engine.SetSceneLoader(loader);
    }

    // Writes a file below the assets folder ("scenes/A.json").
    void Write(const std::string& relative, std::string_view text) {
        const auto path = dir.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        loader->ClearCache();
    }
    void BuildList(std::initializer_list<std::string> names) {
        std::string text = "{\"scenes\": [";
        for (const auto& n : names) text += (text.back() == '[' ? "\"" : ", \"") + n + "\"";
        Write("scenes/build.json", text + "]}");
    }
    // Builds scene text into a fresh active scene, outside the build list; false when it does not parse.
    bool LoadText(std::string_view text, std::string* error = nullptr) {
        std::string err;
        const auto prepared = loader->PrepareText("scenes/Test.json", text, err);
        if (error) *error = err;
        if (!prepared) return false;
        engine::Scene& scene = engine.ResetActiveScene("Test");
        return loader->Build(scene, prepared, err);
    }
    engine::GameObject* Find(std::string_view path) { return engine.activeScene().Find(path); }
    template <class T>
    T* Get(std::string_view path) {
        engine::GameObject* o = Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    tavrin::test::TempDir dir;
    std::shared_ptr<engine::JsonSceneLoader> loader;
    engine::Engine engine;
};

}  // namespace scene_test
