// The view the scene is drawn from: projection, clear colour, viewport and screen/world conversions.
#pragma once

#include "engine/core/component.h"
#include "engine/graphics/ray.h"
#include "engine/math/matrix.h"

namespace engine {

enum class CameraProjection : int32_t { Perspective = 0, Orthographic = 1 };
enum class CameraClear : int32_t { SolidColor = 0, SkyGradient = 1 };

class Camera : public Component {
    ENGINE_COMPONENT(Camera)
  public:
    CameraProjection projection = CameraProjection::Perspective;
    float fieldOfView = 60;      // vertical, degrees
    float orthographicSize = 5;  // half the view height in metres
    float nearClipPlane = 0.3f;
    float farClipPlane = 500;
    float depth = 0;  // the highest depth among active cameras is the main camera
    CameraClear clearMode = CameraClear::SolidColor;
    Color clearColor{0.55f, 0.78f, 0.93f, 1};   // solid colour, or the horizon of the gradient
    Color skyTopColor{0.25f, 0.52f, 0.85f, 1};  // top of the gradient
    Vector2 viewportPosition{0, 0};             // normalised, from the bottom left
    Vector2 viewportSize{1, 1};

    Camera();
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void VisitFields(FieldVisitor& v) override;

    // The main camera: the active, enabled camera with the highest depth (the first of equals, the
    // active scene's before the persistent one's). Billboards and screen anchors ask every frame, so
    // this walks the few live cameras, not the scene's components.
    static Camera* Main();
    static Camera* Main(Engine& engine);

    // Size in pixels of the target the camera draws into; the renderer sets it every frame, and
    // the screen conversions measure pixels against it.
    void SetTargetSize(int width, int height);
    Vector2 targetSize() const { return targetSize_; }
    // The viewport in pixels: x, y of the bottom-left corner, then width and height.
    Vector2 pixelOrigin() const;
    Vector2 pixelSize() const;
    float aspect() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // x, y in pixels from the bottom-left corner of the target, z the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The world point at a screen point (pixels) and a distance z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // The ray from the near plane through a screen point (pixels from the bottom left).
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ScreenToWorldRay(Vector2 screen) const { return ScreenPointToRay(screen); }
    // 0..1 over the viewport, from the bottom left.
    Vector3 WorldToViewportPoint(Vector3 world) const;

  private:
    Vector2 targetSize_{540, 960};
};

}  // namespace engine
