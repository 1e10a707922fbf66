// Camera matrices and the conversions between screen and world.
#include "engine/graphics/camera.h"

#include <algorithm>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

// Each camera sits in a shared list for its whole lifetime, and Main picks from that list by scene
// and depth. The matrices are built on demand from the transform and fields, so changes take
// effect at the next call. Conversions work in viewport pixels and shift by pixelOrigin to reach
// target pixels, which makes them depend on the size last passed to SetTargetSize.
void Camera::VisitFields(FieldVisitor& v) {
    v("projection", projection);
    v("fieldOfView", fieldOfView);
    v("orthographicSize", orthographicSize);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("depth", depth);
    v("clearMode", clearMode);
    v("clearColor", clearColor);
    v("skyTopColor", skyTopColor);
    v("viewportPosition", viewportPosition);
    v("viewportSize", viewportSize);
}

Camera* Camera::Main() {
    Engine* e = Engine::Current();
    return e ? Main(*e) : nullptr;
}

namespace {
// Every live camera, in creation order.
std::vector<Camera*>& LiveCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

Camera::Camera() { LiveCameras().push_back(this); }

Camera::~Camera() { std::erase(LiveCameras(), this); }

Camera* Camera::Main(Engine& engine) {
    Camera* best = nullptr;
    // Depth is compared across both scenes, and the strict > keeps the earlier of equals: at
    // depths 0 and 0 the active scene's camera wins, but a persistent camera at depth 1 beats an
    // active one at 0.
    for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
        for (Camera* c : LiveCameras())
            if (c->isActiveAndEnabled() && &c->gameObject().scene() == scene && (!best || c->depth > best->depth))
                best = c;
    return best;
}

void Camera::SetTargetSize(int width, int height) {
    targetSize_ = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
}

Vector2 Camera::pixelOrigin() const {
    return {viewportPosition.x * targetSize_.x, viewportPosition.y * targetSize_.y};
}

Vector2 Camera::pixelSize() const {
    // Clamped to one pixel so that aspect never divides by zero, even with a viewport size of 0.
    return {std::max(viewportSize.x * targetSize_.x, 1.0f), std::max(viewportSize.y * targetSize_.y, 1.0f)};
}

float Camera::aspect() const {
    const Vector2 s = pixelSize();
    return s.x / s.y;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Inverts the camera's pose: the negated position is applied first, then the inverse rotation.
    // The transform's scale is left out, so scaling the camera object does not zoom the view.
    return Matrix4x4::Rotate(Quaternion::Inverse(t.rotation())) * Matrix4x4::Translate(-t.position());
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projection == CameraProjection::Orthographic) {
        // With orthographicSize 5 and a 540 by 960 viewport, aspect is 0.5625 and w is 2.8125, so
        // the view spans 5.625 by 10 metres.
        const float h = orthographicSize, w = orthographicSize * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 p = WorldToScreen(worldToCameraMatrix(), projectionMatrix(), world, pixelSize());
    const Vector2 o = pixelOrigin();
    return {p.x + o.x, p.y + o.y, p.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector2 o = pixelOrigin();
    return ScreenToWorld(worldToCameraMatrix(), projectionMatrix(),
                         {screen.x - o.x, screen.y - o.y, screen.z}, pixelSize());
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    if (projection == CameraProjection::Orthographic) return {nearPoint, transform().forward().Normalized()};
    // A second point on the same pixel, one metre deeper, gives the direction; orthographic rays
    // are parallel and take the camera's forward instead.
    const Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
    return {nearPoint, (farPoint - nearPoint).Normalized()};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 p = WorldToScreen(worldToCameraMatrix(), projectionMatrix(), world, {1, 1});
    return p;
}

}  // namespace engine
