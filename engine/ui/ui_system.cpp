// Layout, hit testing, pointer routing and drawing of the user-interface tree.
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

namespace {

// Without a rotation the matrix is just scale on the diagonal and position in the last column. The
// entries not set here rely on a default Matrix4x4 being the identity.
Matrix4x4 LocalMatrix(const Transform& t) {
    const Vector3 p = t.localPosition(), s = t.localScale();
    if (!(t.localRotation() == Quaternion::Identity())) return Matrix4x4::TRS(p, t.localRotation(), s);
    Matrix4x4 m;  // most elements neither turn nor lean: skip the rotation
    m(0, 0) = s.x;
    m(1, 1) = s.y;
    m(2, 2) = s.z;
    m(0, 3) = p.x;
    m(1, 3) = p.y;
    m(2, 3) = p.z;
    return m;
}

Matrix4x4 WorldMatrixOf(const GameObject& object) {
    Matrix4x4 m = LocalMatrix(object.transform());
    // Each parent is multiplied on the left, so a point passes through the object's own matrix
    // first and the outermost one last.
    for (const GameObject* p = object.parent(); p; p = p->parent()) m = LocalMatrix(p->transform()) * m;
    return m;
}

// `a` cut to `b` (when there is one); an empty intersection has zero size.
Rect Intersect(const Rect& a, const Rect* b) {
    if (!b) return a;
    // With a from 0 to 100 and b from 80 to 200, x runs from 80 to 100. If b starts at 150, x1 -
    // x0 is -50 and the width becomes 0.
    const float x0 = std::max(a.xMin(), b->xMin()), x1 = std::min(a.xMax(), b->xMax());
    const float y0 = std::max(a.yMin(), b->yMin()), y1 = std::min(a.yMax(), b->yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool IsEmpty(const Rect& r) {
    return r.width <= 0 || r.height <= 0;
}

float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Inside (or on the edge of) the convex quad a-b-c-d, in either winding.
bool InQuad(const std::array<Vector2, 4>& q, Vector2 p) {
    // A point inside lies on the same side of all four edges, so the cross products share one
    // sign. Both signs together mean outside; the small tolerance lets points on an edge count as
    // inside.
    bool anyPositive = false, anyNegative = false;
    for (size_t i = 0; i < 4; ++i) {
        const float c = Cross(q[(i + 1) % 4] - q[i], p - q[i]);
        anyPositive = anyPositive || c > 1e-4f;
        anyNegative = anyNegative || c < -1e-4f;
    }
    return !(anyPositive && anyNegative);
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    // Canvases enabled before the system existed.
    for (Scene* scene : {&engine_.activeScene(), &engine_.persistentScene()})
        for (Canvas* c : scene->FindObjectsOfType<Canvas>()) AddCanvas(c);
}

UiSystem* UiSystem::Find(Engine& engine) {
    return engine.GetSystem<UiSystem>();
}

// A canvas already in the list is ignored, so one that was found by the constructor and also
// registers itself is walked once per layout.
void UiSystem::AddCanvas(Canvas* canvas) {
    for (const auto& c : canvases_)
        if (c.Get() == canvas) return;
    canvases_.emplace_back(canvas);
}

// Also drops references whose canvas is gone.
void UiSystem::RemoveCanvas(Canvas* canvas) {
    std::erase_if(canvases_, [canvas](const Ref<Canvas>& c) { return c.Get() == canvas || c.IsEmpty(); });
}

// May be called again: an existing UI system is reused, and the pointer handler is simply set once
// more. The input system comes first because the handler is registered on it.
UiSystem& UiSystem::Install(Engine& engine) {
    input::InputSystem& input = input::InputSystem::Install(engine);
    UiSystem* ui = Find(engine);
    if (!ui) ui = engine.AddSystem<UiSystem>(engine);
    input.SetPointerHandler(ui);
    return *ui;
}

FontAtlas& UiSystem::font() {
    if (!font_) {
        font_ = std::make_unique<FontAtlas>();
        font_->LoadDefaultFont();
    }
    return *font_;
}

// Creates the atlas without the default font; font() then finds it in place and skips loading the
// default.
bool UiSystem::LoadFont(const std::filesystem::path& path, int faceIndex) {
    if (!font_) font_ = std::make_unique<FontAtlas>();
    return font_->LoadFont(path, faceIndex);
}

// Keeps copies. The spaces handed out by SpaceFor point at these members, so a new camera also
// shows through the elements of the last layout.
void UiSystem::SetWorldCamera(const Matrix4x4& view, const Matrix4x4& projection) {
    view_ = view;
    projection_ = projection;
    hasCamera_ = true;
}

void UiSystem::ClearWorldCamera() {
    hasCamera_ = false;
}

ElementSpace UiSystem::SpaceFor(const Matrix4x4& world, const CanvasPass& pass) const {
    ElementSpace space;
    space.localToWorld = world;
    space.throughCamera = pass.throughCamera;
    // Without a camera the pointers stay null and ToScreen fails for the element.
    if (pass.throughCamera && hasCamera_) {
        space.view = &view_;
        space.projection = &projection_;
    }
    space.screenSize = Screen::size();
    return space;
}

void UiSystem::Layout() {
    // Clears the flags of the previous pass, so an element that has since been deactivated or lost
    // its canvas no longer reads as laid out.
    for (const auto& ref : laidOut_)
        if (RectTransform* rt = ref.Get()) rt->laidOut_ = false;
    laidOut_.clear();
    elements_.clear();

    // The loop below uses each canvas without a null check and depends on this removal.
    std::erase_if(canvases_, [](const Ref<Canvas>& c) { return c.IsEmpty(); });
    std::vector<Canvas*> roots;
    for (const auto& ref : canvases_) {
        Canvas* c = ref.Get();
        if (c->isActiveAndEnabled() && !c->IsDestroying() && c->IsRootCanvas() &&
            c->gameObject().GetComponent<RectTransform>())
            roots.push_back(c);
    }
    std::stable_sort(roots.begin(), roots.end(), [this](const Canvas* a, const Canvas* b) {
        const bool aScreen = a->renderMode == RenderMode::ScreenSpaceOverlay;
        const bool bScreen = b->renderMode == RenderMode::ScreenSpaceOverlay;
        // The kind outranks sortingOrder: a world canvas of order 10 still comes before, and so
        // beneath, a screen canvas of order 0.
        if (aScreen != bScreen) return bScreen;
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        if (!aScreen && hasCamera_) {
            // World canvases of one order: the farther one first, so nearer bars draw over it.
            const float da = view_.MultiplyPoint3x4(a->transform().position()).z;
            const float db = view_.MultiplyPoint3x4(b->transform().position()).z;
            if (da != db) return da > db;
        }
        return a->sequence() < b->sequence();
    });

    const Vector2 screen = Screen::size();
    for (Canvas* canvas : roots) {
        GameObject& object = canvas->gameObject();
        RectTransform& rt = *object.GetComponent<RectTransform>();
        CanvasPass pass;
        Rect rect;
        Matrix4x4 world;
        if (canvas->renderMode == RenderMode::ScreenSpaceOverlay) {
            // Layout works in units of the scale: a 1920x1080 screen at scale 2 gives a 960x540
            // rect. With a centred pivot x starts at -480 and the canvas sits at 960, so its left
            // edge lands on -480 * 2 + 960 = 0.
            const float scale = canvas->ScaleFactor();
            const Vector2 size = screen / scale;
            rt.sizeDelta = size;
            rect = {-size.x * rt.pivot.x, -size.y * rt.pivot.y, size.x, size.y};
            const Vector3 position{screen.x * rt.pivot.x, screen.y * rt.pivot.y, 0};
            // The canvas object is the screen: positions below it read as screen points.
            object.transform().SetPosition(position);
            object.transform().SetRotation(Quaternion{});
            object.transform().SetLocalScale({scale, scale, 1});
            world = Matrix4x4::TRS(position, Quaternion{}, {scale, scale, 1});
        } else {
            // Skipped before Walk, so nothing below this canvas is marked as laid out or can be
            // hit.
            if (!hasCamera_) continue;
            pass.throughCamera = true;
            rect = {-rt.sizeDelta.x * rt.pivot.x, -rt.sizeDelta.y * rt.pivot.y, rt.sizeDelta.x,
                    rt.sizeDelta.y};
            world = WorldMatrixOf(object);
        }
        // Passing the rect and matrix as root values makes Walk take them as they are instead of
        // working them out from anchors.
        Walk(object, world, rect, GroupState{}, pass, &rect, &world, nullptr);
    }
}

// Goes depth first and records an object before its children, which leaves elements_ in
// back-to-front order. `groups` is passed by value, so a CanvasGroup changes only its own object
// and what lies below.
void UiSystem::Walk(GameObject& object, const Matrix4x4& parentWorld, const Rect& parentRect,
                    GroupState groups, const CanvasPass& pass, const Rect* rootRect,
                    const Matrix4x4* rootWorld, const Rect* clip) {
    if (!object.activeSelf() || object.IsDestroying()) return;
    // One cast per component: this runs for every element several times a frame.
    constexpr size_t kMaxUiComponents = 16;
    // A fixed array spares an allocation per element. UI components beyond the sixteenth, not
    // counting RectTransform, take no part in the layout.
    std::array<UiBehaviour*, kMaxUiComponents> found{};
    size_t count = 0;
    RectTransform* rt = nullptr;
    Graphic* firstGraphic = nullptr;
    for (const auto& component : object.components()) {
        auto* behaviour = dynamic_cast<UiBehaviour*>(component.get());
        if (!behaviour || behaviour->IsDestroying()) continue;
        if (behaviour->uiKind() == UiKind::RectTransform) {
            if (!rt) rt = static_cast<RectTransform*>(behaviour);
        } else if (count < kMaxUiComponents) {
            found[count++] = behaviour;
            if (!firstGraphic && behaviour->uiKind() == UiKind::Graphic)
                firstGraphic = static_cast<Graphic*>(behaviour);
        }
    }
    // An object without a RectTransform ends the walk here, and its children are left out with it.
    if (!rt) return;
    Rect rect;
    Matrix4x4 world;
    if (rootRect) {
        rect = *rootRect;
        world = *rootWorld;
    } else {
        Transform& t = object.transform();
        const Vector3 local = t.localPosition();
        // A position written by somebody else since the last layout moves the element; the first layout
        // adopts any position the object was created at.
        const bool moved = rt->driven_
                               ? (local.x != rt->drivenPosition_.x || local.y != rt->drivenPosition_.y)
                               : (local.x != 0 || local.y != 0);
        // Turns the outside move into a change of anchoredPosition. If the last layout wrote x =
        // 100 from a reference of 80 plus 20, and a script sets 130, the difference of 30 makes
        // anchoredPosition 50, and the code below arrives at 130 again.
        if (moved) {
            const Vector2 current = rt->AnchorReference(parentRect) + rt->anchoredPosition;
            rt->anchoredPosition += Vector2{local.x, local.y} - current;
        }
        const Vector2 size = rt->SizeIn(parentRect);
        const Vector2 pivotPosition = rt->AnchorReference(parentRect) + rt->anchoredPosition;
        // The rect is relative to the pivot: a 200x40 element with pivot (0.5, 0) spans x from
        // -100 to 100 and y from 0 to 40.
        rect = {-size.x * rt->pivot.x, -size.y * rt->pivot.y, size.x, size.y};
        t.SetLocalPosition({pivotPosition.x, pivotPosition.y, local.z});
        rt->driven_ = true;
        // Must match the position just written; otherwise the next layout would take its own write
        // for an outside move.
        rt->drivenPosition_ = pivotPosition;
        // Reads the transform, so it has to follow SetLocalPosition.
        world = parentWorld * LocalMatrix(t);
    }
    rt->rect_ = rect;
    rt->parentRect_ = parentRect;

    // Groups are gathered before controls and graphics, so a CanvasGroup affects its own object
    // wherever it stands among the components.
    for (size_t i = 0; i < count; ++i)
        if (found[i]->uiKind() == UiKind::CanvasGroup && found[i]->enabled())
            groups = groups.With(*static_cast<CanvasGroup*>(found[i]));

    const ElementSpace space = SpaceFor(world, pass);
    const std::array<Vector2, 4> local{Vector2{rect.xMin(), rect.yMin()},
                                       {rect.xMin(), rect.yMax()},
                                       {rect.xMax(), rect.yMax()},
                                       {rect.xMax(), rect.yMin()}};
    bool onScreen = true;
    // ToScreen stands left of && so that the remaining corners are still computed after one fails.
    // A single corner behind the camera marks the whole element as off screen.
    for (size_t i = 0; i < 4; ++i) onScreen = space.ToScreen(local[i], rt->screenCorners_[i]) && onScreen;
    rt->laidOut_ = onScreen;
    laidOut_.emplace_back(rt);

    // Controls first: a slider places its fill and handle, and tints reach graphics drawn below.
    for (size_t i = 0; i < count; ++i) {
        if (found[i]->uiKind() != UiKind::Selectable || !found[i]->enabled()) continue;
        auto* control = static_cast<Selectable*>(found[i]);
        control->OnLayout();
        Graphic* target = control->targetGraphic.Get();
        // A control without a target graphic tints the first graphic on its own object.
        if (!target) target = firstGraphic;
        if (target) {
            // Disabled wins over pressed, and a group that is not interactable disables the
            // controls inside it.
            const bool interactable = control->interactable && groups.interactable;
            target->SetTint(!interactable          ? control->disabledColor
                            : control->isPressed() ? control->pressedColor
                                                   : control->normalColor);
        }
    }
    // Off-screen graphics are recorded too and filtered by the readers. The entries hold plain
    // pointers, so RaycastAll and BuildDrawList run Layout again before they use them.
    for (size_t i = 0; i < count; ++i)
        if (found[i]->uiKind() == UiKind::Graphic && found[i]->enabled())
            elements_.push_back({static_cast<Graphic*>(found[i]), space, rect, rt->screenCorners_,
                                 groups.alpha, groups.blocksRaycasts, onScreen, clip != nullptr,
                                 clip ? *clip : Rect{}});

    // A mask cuts everything below it to its bounds (and to the masks above).
    Rect childClip;
    // The object's own graphics were recorded above with the outer clip, so a mask cuts its
    // children but not itself.
    const Rect* nextClip = clip;
    for (size_t i = 0; i < count; ++i)
        if (found[i]->uiKind() == UiKind::RectMask && found[i]->enabled()) {
            childClip = Intersect(rt->screenRect(), clip);
            // childClip lives in this call, which outlasts the recursion below that reads it.
            nextClip = &childClip;
            break;
        }
    const auto& children = object.children();
    for (size_t i = 0; i < children.size(); ++i)
        Walk(*children[i], world, rect, groups, pass, nullptr, nullptr, nextClip);
}

std::vector<Graphic*> UiSystem::RaycastAll(Vector2 screenPoint) {
    Layout();
    std::vector<Graphic*> hits;
    // Backwards through the draw order, so the topmost graphic comes first.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        const Element& e = *it;
        if (!e.onScreen || !e.graphic->raycastTarget || !e.blocksRaycasts || e.alpha <= 0.0f) continue;
        if (e.clipped && (IsEmpty(e.clip) || !e.clip.Contains(screenPoint))) continue;
        // Tests the projected corners rather than the rect, so turned or tilted elements are hit
        // by their visible outline.
        if (InQuad(e.corners, screenPoint)) hits.push_back(e.graphic);
    }
    return hits;
}

Graphic* UiSystem::Raycast(Vector2 screenPoint) {
    const std::vector<Graphic*> hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front();
}

bool UiSystem::IsPointerOverUi(Vector2 screenPoint) {
    return Raycast(screenPoint) != nullptr;
}

// A touch on a button's label finds no control on the label and climbs to the button. Disabled
// controls are passed over, but one that is enabled and merely not interactable is returned and
// stops the search.
Selectable* UiSystem::ControlFor(const Graphic& graphic) {
    for (const GameObject* o = &graphic.gameObject(); o; o = o->parent())
        for (Selectable* control : o->GetComponents<Selectable>())
            if (control->enabled()) return control;
    return nullptr;
}

Selectable* UiSystem::ControlAt(Vector2 point) {
    Graphic* hit = Raycast(point);
    return hit ? ControlFor(*hit) : nullptr;
}

std::optional<Vector2> UiSystem::ScreenCenterOf(const GameObject& element) {
    // wasLaidOut and the corners describe the last pass, so they are refreshed first.
    Layout();
    const RectTransform* rt = element.GetComponent<RectTransform>();
    if (!rt || !rt->wasLaidOut()) return std::nullopt;
    return rt->screenRect().center();
}

bool UiSystem::OnPointerDown(int32_t fingerId, Vector2 point) {
    presses_.erase(fingerId);
    Graphic* hit = Raycast(point);
    if (!hit) return false;
    Selectable* control = ControlFor(*hit);
    // A hit without a usable control still returns true: a plain panel or a greyed-out button
    // takes the pointer but starts no press.
    if (control && control->IsInteractable()) {
        presses_[fingerId] = control;
        control->pressed_ = true;
        control->OnPointerDown(*this, point);
    }
    return true;
}

void UiSystem::OnPointerMove(int32_t fingerId, Vector2 point) {
    auto it = presses_.find(fingerId);
    if (it == presses_.end()) return;
    Selectable* control = it->second.Get();
    // The control was destroyed while held; the finger is forgotten.
    if (!control) {
        presses_.erase(it);
        return;
    }
    // The press is kept, so dragging resumes if the control becomes interactable again before the
    // finger lifts.
    if (!control->IsInteractable()) {
        control->pressed_ = false;
        return;
    }
    // Drags reach the control even when the finger has left it, as a slider needs; only the
    // pressed look depends on still being over it.
    control->OnPointerDrag(*this, point);
    control->pressed_ = ControlAt(point) == control;
}

void UiSystem::OnPointerUp(int32_t fingerId, Vector2 point) {
    auto it = presses_.find(fingerId);
    if (it == presses_.end()) return;
    // Copied because erasing the entry destroys the stored reference.
    Ref<Selectable> ref = it->second;
    presses_.erase(it);
    Selectable* control = ref.Get();
    if (!control) return;
    // Cleared before the interactable check, so a control disabled during the press does not stay
    // pressed.
    control->pressed_ = false;
    if (!control->IsInteractable()) return;
    control->OnPointerUp(*this, point);
    // OnPointerUp may destroy the control or switch it off, so both are checked again. A click
    // needs the release over the control that was pressed: down on one button and up on another
    // clicks neither.
    if (ref.Get() && ControlAt(point) == control && control->IsInteractable()) control->OnPointerClick();
}

// Ends the press without OnPointerUp or a click.
void UiSystem::OnPointerCancel(int32_t fingerId) {
    auto it = presses_.find(fingerId);
    if (it == presses_.end()) return;
    if (Selectable* control = it->second.Get()) control->pressed_ = false;
    presses_.erase(it);
}

const UiDrawList& UiSystem::BuildDrawList() {
    FontAtlas& atlas = font();
    // A glyph that does not fit clears the atlas and makes earlier quads stale: build once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Layout();
        drawList_.Clear();
        // Read before any graphic is written; a different value afterwards means that texture
        // coordinates already in the list may be stale.
        const uint64_t generation = atlas.generation();
        UiMeshWriter writer(drawList_, atlas, Screen::size().y);
        for (const Element& e : elements_) {
            if (!e.onScreen || e.alpha <= 0.0f || (e.clipped && IsEmpty(e.clip))) continue;
            // The writer keeps its clip between elements, so null has to be set to drop the mask
            // of the previous one.
            writer.SetClip(e.clipped ? &e.clip : nullptr);
            e.graphic->Populate(writer, e.space, e.rect, e.alpha);
        }
        if (atlas.generation() == generation) break;
    }
    return drawList_;
}

}  // namespace engine::ui
