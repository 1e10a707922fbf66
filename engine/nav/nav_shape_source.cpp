// Field list of navmesh sources, and their notice to a navmesh still waiting for walkable ground.
#include "engine/nav/nav_shape_source.h"

#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_system.h"

namespace engine {

void NavShapeSource::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("shape", shape);
    v("size", size);
    v("vertices", vertices);
    v("indices", indices);
}

void NavShapeSource::OnEnable() {
    if (auto* system = engine().GetSystem<NavMeshSystem>()) system->SourcesChanged();
}

void NavShapeSource::OnDisable() {
    if (auto* system = engine().GetSystem<NavMeshSystem>()) system->SourcesChanged();
}

}  // namespace engine
