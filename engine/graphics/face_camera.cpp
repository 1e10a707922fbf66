// Turning objects toward the main camera.
#include "engine/graphics/face_camera.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/graphics/camera.h"

namespace engine {

// Gives the object the main camera's orientation, so it lies parallel to the view plane rather
// than aiming at the camera's position. Without a main camera the rotation stays as it was.
void FaceCamera::LateUpdate() { Apply(); }

void FaceCamera::Apply() {
    Camera* camera = Camera::Main(engine());
    if (!camera) return;
    const Transform& view = camera->transform();
    const Vector3 toward = flip ? view.forward() * -1.0f : view.forward();
    transform().SetRotation(Quaternion::LookRotation(toward, view.up()));
}

}  // namespace engine
