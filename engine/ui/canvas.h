// The root of a user-interface tree: drawn over the screen, or as a plane placed in the world.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine::ui {

enum class RenderMode : int32_t {
    // Drawn over the 3-D view, laid out at the reference resolution and scaled to the screen. The UI
    // system places the canvas object itself: its position is the screen point of its pivot and its scale
    // the screen pixels per canvas unit, so the positions of its elements are screen points.
    ScreenSpaceOverlay = 0,
    // A plane in the world: canvas units map to the canvas object's local space (x right, y up), so its
    // transform places it and its scale sizes it (0.01 gives 100 canvas units per world unit). Its size
    // is its RectTransform's sizeDelta. Drawn under every screen canvas, seen through the world camera.
    WorldSpace = 1,
};

// A canvas nested under another enabled canvas draws as part of that one and ignores its own settings.
// Its object needs a RectTransform.
class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Canvases of a kind with a higher order draw on top and are hit first; equal orders keep creation order.
    int32_t sortingOrder = 0;
    // The layout size of a screen canvas at the reference screen; other screens scale it.
    Vector2 referenceResolution{1080, 1920};
    // 0 scales with the screen's width, 1 with its height, values between blend them logarithmically.
    float matchWidthOrHeight = 0.5f;

    Canvas();
    void VisitFields(FieldVisitor& v) override;
    // OnEnable / OnDisable: the canvas joins and leaves the UI system's list of canvases.
    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per canvas unit of a screen canvas at the current screen size.
    float ScaleFactor() const;
    // The size of a screen canvas in canvas units at the current screen size.
    Vector2 ScreenCanvasSize() const;
    // True when no enabled canvas lies above this one.
    bool IsRootCanvas() const;
    // Increases with every canvas made: the creation order that breaks ties of sortingOrder.
    uint64_t sequence() const { return sequence_; }

  private:
    uint64_t sequence_;
};

}  // namespace engine::ui
