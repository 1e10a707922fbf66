// Owning handles for the Detour objects, freed with Detour's own allocator.
#pragma once

#include <memory>

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

struct DetourDeleter {
    void operator()(dtNavMesh* mesh) const;
    void operator()(dtNavMeshQuery* query) const;
};

using NavMeshHandle = std::unique_ptr<dtNavMesh, DetourDeleter>;
using NavMeshQueryHandle = std::unique_ptr<dtNavMeshQuery, DetourDeleter>;

}  // namespace engine
