// Frees the Detour objects with Detour's own allocator.
#include "engine/nav/detour_handles.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

namespace engine {

void DetourDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}
void DetourDeleter::operator()(dtNavMeshQuery* query) const {
    dtFreeNavMeshQuery(query);
}

}  // namespace engine
