// The user-interface system: lays out every canvas, hit-tests screen points, turns pointer events into
// clicks, toggles and drags, and writes the draw list for the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_system.h"
#include "engine/math/matrix.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_mesh.h"

namespace engine::ui {

class Canvas;
class Graphic;
class RectTransform;
class Selectable;

// Draw order: world canvases, then screen canvases, each kind by sortingOrder (world canvases of one
// order farthest first, otherwise creation order), and inside a canvas the tree order (parents before
// children, children in order). Hit testing goes
// the other way, so the topmost raycast target wins. Only active objects with a RectTransform take
// part, under a root canvas that is active and enabled, in the active or the persistent scene.
class UiSystem final : public EngineSystem, public input::PointerHandler {
  public:
    explicit UiSystem(Engine& engine);

    static UiSystem* Find(Engine& engine);
    // Adds the input system (when missing) and the UI system, and routes pointer events through the UI.
    static UiSystem& Install(Engine& engine);

    // Frame phase 6: lays out every canvas, so rects and element positions read current from the next
    // frame's input and updates on.
    void Render(Engine&) override { Layout(); }

    // Recomputes the rect and screen corners of every element, writes the pivot positions into the
    // transforms and places screen canvases. Hit tests and BuildDrawList do this first themselves.
    void Layout();

    // The topmost graphic under a screen point that takes touches: raycastTarget set, enabled, and no
    // canvas group above it that blocks no raycasts or is fully transparent. Null when none.
    Graphic* Raycast(Vector2 screenPoint);
    // Every such graphic under the point, topmost first.
    std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
    bool IsPointerOverUi(Vector2 screenPoint) override;
    // The control a touch on this graphic goes to: the first enabled Selectable on its object or above.
    static Selectable* ControlFor(const Graphic& graphic);
    // The screen point at the centre of an element's rect (where a test or the bot touches it); empty
    // when it is not laid out (inactive, no canvas, behind the camera).
    std::optional<Vector2> ScreenCenterOf(const GameObject& element);

    // Pointer events from the input system (points are screen points).
    bool OnPointerDown(int32_t fingerId, Vector2 point) override;
    void OnPointerMove(int32_t fingerId, Vector2 point) override;
    void OnPointerUp(int32_t fingerId, Vector2 point) override;
    void OnPointerCancel(int32_t fingerId) override;

    // The quads of every visible graphic, batched, in window pixels (origin top-left, y down). Images,
    // shapes and glyphs all sample the atlas (atlasImage) as coverage times vertex colour, so a command
    // changes only where a mask's scissor rect does. Triangles of radial fills come in either winding:
    // draw without face culling or depth test, with alpha blending.
    const UiDrawList& BuildDrawList();
    const UiDrawList& drawList() const { return drawList_; }

    // The font and shape atlas (the default font is loaded on first use).
    FontAtlas& font();
    bool LoadFont(const std::filesystem::path& path, int faceIndex = 0);
    UiAtlasImage atlasImage() { return font().image(); }

    // The camera that world canvases are seen through; without one they are neither drawn nor hit.
    void SetWorldCamera(const Matrix4x4& view, const Matrix4x4& projection);
    void ClearWorldCamera();

    // Enabled canvases, kept by the canvases themselves (OnEnable / OnDisable).
    void AddCanvas(Canvas* canvas);
    void RemoveCanvas(Canvas* canvas);

    // Graphics laid out by the last pass, in draw order.
    size_t elementCount() const { return elements_.size(); }

  private:
    struct Element {
        Graphic* graphic = nullptr;
        ElementSpace space;
        Rect rect;
        std::array<Vector2, 4> corners{};
        float alpha = 1;
        bool blocksRaycasts = true;
        bool onScreen = false;
        bool clipped = false;
        Rect clip;  // screen rect of the masks above, when clipped
    };
    struct CanvasPass {
        bool throughCamera = false;
    };
    void Walk(GameObject& object, const Matrix4x4& parentWorld, const Rect& parentRect, GroupState groups,
              const CanvasPass& pass, const Rect* rootRect, const Matrix4x4* rootWorld, const Rect* clip);
    ElementSpace SpaceFor(const Matrix4x4& world, const CanvasPass& pass) const;
    Selectable* ControlAt(Vector2 point);

    Engine& engine_;
    std::vector<Element> elements_;
    std::vector<Ref<RectTransform>> laidOut_;
    std::vector<Ref<Canvas>> canvases_;
    std::unordered_map<int32_t, Ref<Selectable>> presses_;
    std::unique_ptr<FontAtlas> font_;
    UiDrawList drawList_;
    bool hasCamera_ = false;
    Matrix4x4 view_, projection_;
};

}  // namespace engine::ui
