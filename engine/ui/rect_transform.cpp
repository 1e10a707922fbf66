// Anchor arithmetic of rect transforms.
#include "engine/ui/rect_transform.h"

#include <algorithm>

namespace engine::ui {

// Converts between ways of placing an element: anchors with a position and size delta, edge
// offsets, and a plain size. Offsets are not stored; their setters rewrite sizeDelta and
// anchoredPosition together. SetSize works from the remembered parent rect, while SizeIn and
// AnchorReference take theirs as an argument.
void RectTransform::VisitFields(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

Rect RectTransform::screenRect() const {
    // Starts from a real corner, so the origin does not slip into the bounds.
    Vector2 lo = screenCorners_[0], hi = screenCorners_[0];
    for (const Vector2& c : screenCorners_) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
            anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vector2 value) {
    const Vector2 delta = value - offsetMin();
    // Moves one edge pair and holds the other. With pivot 0.5, size 100 and position 0, raising
    // offsetMin from -50 to -30 gives size 80 and position 10, and offsetMax stays at 50.
    sizeDelta -= delta;
    anchoredPosition += Vector2{delta.x * (1 - pivot.x), delta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 value) {
    const Vector2 delta = value - offsetMax();
    sizeDelta += delta;
    anchoredPosition += Vector2{delta.x * pivot.x, delta.y * pivot.y};
}

void RectTransform::SetSize(Vector2 size) {
    // Takes off what the anchors already stretch: 600 inside an 800 wide parent with anchors 0 and
    // 1 gives -200.
    sizeDelta = {size.x - parentRect_.width * (anchorMax.x - anchorMin.x),
                 size.y - parentRect_.height * (anchorMax.y - anchorMin.y)};
}

Vector2 RectTransform::SizeIn(const Rect& parentRect) const {
    return {parentRect.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
            parentRect.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
    const float minX = parentRect.x + parentRect.width * anchorMin.x;
    const float maxX = parentRect.x + parentRect.width * anchorMax.x;
    const float minY = parentRect.y + parentRect.height * anchorMin.y;
    const float maxY = parentRect.y + parentRect.height * anchorMax.y;
    return {minX + (maxX - minX) * pivot.x, minY + (maxY - minY) * pivot.y};
}

}  // namespace engine::ui
