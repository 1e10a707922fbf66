// Canvas settings and the screen scaling of screen canvases.
#include "engine/ui/canvas.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {
// Registers enabled canvases with the UI system and derives their size in canvas units from the
// screen size and scale factor. The counter gives each constructed canvas its own number, starting
// at 1.
uint64_t g_nextSequence = 1;
}  // namespace

Canvas::Canvas() : sequence_(g_nextSequence++) {}

void Canvas::OnEnable() {
    if (UiSystem* ui = UiSystem::Find(engine())) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Find(engine())) ui->RemoveCanvas(this);
}

void Canvas::VisitFields(FieldVisitor& v) {
    v("renderMode", renderMode);
    v("sortingOrder", sortingOrder);
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
}

float Canvas::ScaleFactor() const {
    return Screen::ScaleFor(referenceResolution, matchWidthOrHeight);
}

Vector2 Canvas::ScreenCanvasSize() const {
    return Screen::size() / ScaleFactor();
}

// Starts at the parent, so this canvas's own enabled flag plays no part, and disabled canvases
// above it are skipped.
bool Canvas::IsRootCanvas() const {
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        for (const Canvas* canvas : o->GetComponents<Canvas>())
            if (canvas->enabled()) return false;
    return true;
}

}  // namespace engine::ui
