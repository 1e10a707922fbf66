// Mesh renderer fields.
#include "engine/graphics/mesh_renderer.h"

namespace engine {

void MeshRenderer::VisitFields(FieldVisitor& v) {
    v("shape", shape.shape);
    v("size", shape.size);
    v("radius", shape.radius);
    v("height", shape.height);
    v("segments", shape.segments);
    v("cells", shape.cells);
    v("amplitude", shape.amplitude);
    v("frequency", shape.frequency);
    v("seed", shape.seed);
    v("material", material);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> mesh, uint64_t version) {
    customMesh_ = std::move(mesh);
    customVersion_ = version;
}

bool MeshRenderer::IsTransparent() const {
    return material.transparent || material.FinalColor().a < 0.999f;
}

}  // namespace engine
