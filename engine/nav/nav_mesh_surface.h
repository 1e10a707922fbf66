// The navmesh build settings of a scene; without one the defaults of NavMeshBuildSettings apply.
#pragma once

#include "engine/core/component.h"
#include "engine/nav/nav_mesh_builder.h"

namespace engine {

// The first active surface of the active scene (then of the persistent one) decides the settings of
// every build. Its fields are those of NavMeshBuildSettings, flat ("agentRadius", "cellSize" ...).
class NavMeshSurface final : public Component {
    ENGINE_COMPONENT(NavMeshSurface)
  public:
    NavMeshBuildSettings settings;

    void VisitFields(FieldVisitor& v) override {
        Component::VisitFields(v);
        settings.Fields(v);
    }
};

}  // namespace engine
