// The layout of a user-interface element: anchors in its parent's rect, a pivot, a position and a size.
#pragma once

#include <array>

#include "engine/math/vector.h"
#include "engine/ui/rect.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

// Layout is in canvas units with y up. The element's own rect has its origin at the pivot; its corners
// follow from the parent's rect:
//   size = parentSize * (anchorMax - anchorMin) + sizeDelta
//   pivot position = lerp(anchor corner min, anchor corner max, pivot) + anchoredPosition
// The object's Transform supplies scale and rotation (about z); the layout writes the pivot position into
// the Transform's localPosition (x, y), so the transform reads like any other: on a screen canvas
// `transform().position()` is a screen point (pixels from the bottom-left corner, y up). A localPosition
// that somebody else wrote since the last layout (a tween, SetPosition, a copy placed at a position)
// moves the element there, and anchoredPosition follows.
class RectTransform : public UiBehaviour {
    ENGINE_COMPONENT(RectTransform)
  public:
    UiKind uiKind() const override { return UiKind::RectTransform; }
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    void VisitFields(FieldVisitor& v) override;

    // The rect from the last layout, in the element's own space (origin at the pivot).
    const Rect& rect() const { return rect_; }
    // Screen points of the rect's corners from the last layout: bottom-left, top-left, top-right,
    // bottom-right (of the element's own rect, so a rotated element gives a rotated quad).
    const std::array<Vector2, 4>& screenCorners() const { return screenCorners_; }
    // The screen-aligned bounds of the corners; its center is where to touch the element.
    Rect screenRect() const;
    // Whether the last layout reached the element (active, under a canvas, in front of the camera).
    bool wasLaidOut() const { return laidOut_; }

    // Anchors at both corners of the parent, no inset: fills the parent.
    void Stretch();
    // Edge offsets from the anchor corners (lower-left and upper-right).
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);
    // Sets sizeDelta so that the rect gets this size inside its current parent rect.
    void SetSize(Vector2 size);

    // The size of the element inside a parent rect.
    Vector2 SizeIn(const Rect& parentRect) const;
    // Where the pivot sits inside a parent rect when anchoredPosition is zero.
    Vector2 AnchorReference(const Rect& parentRect) const;

  private:
    friend class UiSystem;
    Rect rect_;
    Rect parentRect_;
    std::array<Vector2, 4> screenCorners_{};
    bool laidOut_ = false;
    bool driven_ = false;  // the layout has written localPosition at least once
    Vector2 drivenPosition_;
};

}  // namespace engine::ui
