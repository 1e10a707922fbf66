// Cost of laying out, hit testing and drawing a heads-up display of buttons with labels.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

// `buttons` rounded buttons with a two-word label each, in rows of four under one view group.
struct Hud {
    engine::Engine engine;
    engine::ui::UiSystem* ui = nullptr;

    // Builds the tree Canvas, View, buttons, labels once, so the benchmarks time work on a
    // finished interface.
    explicit Hud(int buttons) {
        engine::ui::Screen::SetSize(1080, 1920);
        ui = &engine::ui::UiSystem::Install(engine);
        auto& scene = engine.activeScene();
        auto* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        auto* view = scene.CreateObject("View", canvas);
        view->AddComponent<engine::ui::RectTransform>()->Stretch();
        view->AddComponent<engine::ui::CanvasGroup>();
        for (int i = 0; i < buttons; ++i) {
            auto* b = scene.CreateObject("Button" + std::to_string(i), view);
            auto* rt = b->AddComponent<engine::ui::RectTransform>();
            // The column i % 4 gives x = -375, -125, 125 or 375, and the row i / 4 moves y by 60.
            // Button 5 is in column 1, row 1, at (-125, -840). The integer division must happen
            // before the cast, or the buttons of a row would step in y.
            rt->anchoredPosition = {static_cast<float>(i % 4) * 250 - 375,
                                    static_cast<float>(i / 4) * 60 - 900};
            // With a pitch of 250 by 60, this size leaves a gap of 10 both ways, so buttons never
            // overlap.
            rt->sizeDelta = {240, 50};
            b->AddComponent<engine::ui::Image>()->sprite = "rounded";
            b->AddComponent<engine::ui::Button>();
            auto* label = scene.CreateObject("Label", b);
            label->AddComponent<engine::ui::RectTransform>()->Stretch();
            auto* text = label->AddComponent<engine::ui::Text>();
            // The number makes each label's text different, and the Chinese word brings in glyphs
            // beyond ASCII.
            text->text = "Item " + std::to_string(i) + " 金币";
            text->fontSize = 28;
            text->alignment = engine::ui::TextAnchor::MiddleCenter;
            // Takes the label out of hit testing, so it does not cover the button beneath it.
            text->raycastTarget = false;
        }
        ui->BuildDrawList();  // rasterise the glyphs once
    }
};

// Nothing changes between passes, so each one lays out the same tree.
void BM_UiLayout(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    for (auto _ : state) hud.ui->Layout();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " buttons with labels");
}
BENCHMARK(BM_UiLayout)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

// Every pass asks about the same point, halfway across the 1080-wide screen. A pass is one query
// however many buttons exist, so no per-button rate is set.
void BM_UiRaycast(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    // Keeps the compiler from dropping a query whose result is otherwise unused.
    for (auto _ : state) benchmark::DoNotOptimize(hud.ui->Raycast({540, 100}));
    state.SetLabel(std::to_string(state.range(0)) + " buttons with labels");
}
BENCHMARK(BM_UiRaycast)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_UiBuildDrawList(benchmark::State& state) {
    Hud hud(static_cast<int>(state.range(0)));
    size_t quads = 0;
    // A quad is two triangles, so six indices: 600 indices count as 100 quads. The value of the
    // last pass is the one reported.
    for (auto _ : state) quads = hud.ui->BuildDrawList().indices.size() / 6;
    state.counters["quads"] = static_cast<double>(quads);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(std::to_string(state.range(0)) + " buttons with labels");
}
// Four times the buttons in the second run shows how the cost grows with the interface.
BENCHMARK(BM_UiBuildDrawList)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
