// The press check shared by scripted presses and the automatic player.
#include "engine/ui/press_point.h"

#include "engine/core/game_object.h"
#include "engine/text/number.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

// Decides whether a touch can press a control, and where. FindPressPoint checks the element's own
// state first, then its groups, its layout and finally a raycast, stopping at the first failure so
// that the refusal names the earliest cause. The result carries either a point or a refusal text.
std::string InactiveReason(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (!o->activeSelf()) return o == &object ? "inactive" : "inactive (" + o->Path() + " is inactive)";
    return "inactive";
}

// Leaves the point empty, which makes the result convert to false.
PressPoint Refuse(std::string why) {
    PressPoint out;
    out.refusal = std::move(why);
    return out;
}

}  // namespace

PressPoint FindPressPoint(UiSystem& ui, const GameObject& element) {
    const auto* control = element.GetComponent<Selectable>();
    if (!control) return Refuse("\"" + element.Path() + "\" has no button or other control");
    if (!element.activeInHierarchy()) return Refuse(InactiveReason(element));
    if (!control->enabled()) return Refuse(std::string(control->TypeName()) + " is disabled");
    const GroupState groups = GroupStateOf(element);
    if (groups.alpha <= 0) return Refuse("hidden (CanvasGroup alpha 0)");
    if (!groups.blocksRaycasts) return Refuse("takes no touches (a CanvasGroup does not block raycasts)");
    if (!control->IsInteractable()) return Refuse("not interactable");
    const auto center = ui.ScreenCenterOf(element);
    if (!center) return Refuse("not laid out (no canvas above it)");
    Graphic* hit = ui.Raycast(*center);
    if (!hit)
        return Refuse("nothing takes touches at its centre (" +
                      text::FormatShortest(static_cast<double>(center->x)) + ", " +
                      text::FormatShortest(static_cast<double>(center->y)) + ")");
    // Compares controls and not objects, since the graphic that was hit may belong to a control
    // above it. The knowledge of what lies on top comes from the raycast alone.
    if (UiSystem::ControlFor(*hit) != control) return Refuse("covered by " + hit->gameObject().Path());
    PressPoint out;
    out.point = *center;
    return out;
}

}  // namespace engine::ui
