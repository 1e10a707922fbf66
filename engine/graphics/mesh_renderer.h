// Draws a generated low-poly shape (or a mesh set from code) at its object's transform.
#pragma once

#include <memory>
#include <string_view>

#include "engine/core/component.h"
#include "engine/graphics/material.h"
#include "engine/graphics/mesh_shapes.h"

namespace engine {

class MeshRenderer : public Component {
    ENGINE_COMPONENT(MeshRenderer)
  public:
    ShapeParams shape;  // fields "shape", "size", "radius", ... (see ShapeParams)
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;

    void VisitFields(FieldVisitor& v) override;

    // A mesh built by code replaces the shape; shared so that many renderers can draw one mesh.
    // `version` must change whenever the mesh's contents change (the renderer re-uploads then).
    void SetMesh(std::shared_ptr<const Mesh> mesh, uint64_t version = 0);
    const std::shared_ptr<const Mesh>& customMesh() const { return customMesh_; }
    uint64_t customMeshVersion() const { return customVersion_; }
    // Drawn in the transparent pass: the material asks for it, or its colour is not opaque.
    bool IsTransparent() const;

  private:
    std::shared_ptr<const Mesh> customMesh_;
    uint64_t customVersion_ = 0;
};

// Puts the library's texture `textureName` as the main texture of every MeshRenderer on `root` and its
// children (inactive ones too). The number of renderers changed; 0 (and nothing changed) when the
// texture is unknown or the name is empty.
int SetMainTextureInChildren(GameObject& root, std::string_view textureName);

}  // namespace engine
