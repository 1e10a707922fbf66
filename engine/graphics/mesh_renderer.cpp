// Mesh renderer fields.
#include "engine/graphics/mesh_renderer.h"

#include <vector>

#include "engine/core/game_object.h"

namespace engine {

// Exposes the shape and material settings as fields, keeps an optional mesh supplied by code, and
// decides the draw pass. The custom mesh and its version are not visited, so only SetMesh provides
// them. The free function at the end looks a texture up once and shares it among a whole
// hierarchy.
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
    // The limit sits just below 1 so that rounding in color.a * tint.a does not make an opaque
    // object transparent.
    return material.transparent || material.FinalColor().a < 0.999f;
}

int SetMainTextureInChildren(GameObject& root, std::string_view textureName) {
    if (textureName.empty()) return 0;
    const TexturePtr texture = TextureLibrary::Global().Find(textureName);
    if (!texture) return 0;
    std::vector<MeshRenderer*> renderers;
    root.GetComponentsInChildren(renderers, true);
    for (MeshRenderer* r : renderers) {
        // Name and data are written together, because MainTexture ignores held data whose name
        // differs from mainTexture.
        r->material.mainTexture = std::string(textureName);
        r->material.mainTextureData = texture;
    }
    return static_cast<int>(renderers.size());
}

}  // namespace engine
