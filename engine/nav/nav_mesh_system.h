// The navigation of an engine: the scene's navmesh, its queries, and the crowd that moves the agents.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"
#include "engine/nav/detour_handles.h"
#include "engine/nav/nav_mesh_builder.h"

class dtQueryFilter;

namespace engine {

class Crowd;
struct CrowdAgent;
class NavAgent;

struct NavMeshHit {
    Vector3 position;
    float distance = std::numeric_limits<float>::infinity();
    bool hit = false;
};

enum class NavPathStatus : int32_t {
    Complete,  // reaches the requested end
    Partial,   // ends at the reachable point nearest to it
    Invalid,   // no path (an end is off the navmesh, or there is no navmesh)
};

struct NavMeshPath {
    std::vector<Vector3> corners;  // start, turning points, end
    NavPathStatus status = NavPathStatus::Invalid;
    float Length() const;
};

// Added to the engine on first use (an agent enabling, a query, a rebuild). Applications add it at
// start-up with Of(): then the first scene load already builds, and the engine's system list never
// grows while the engine walks it (as it would if a trigger spawned the first agent).
class NavMeshSystem final : public EngineSystem {
  public:
    static NavMeshSystem& Of(Engine& engine);

    explicit NavMeshSystem(Engine& engine);
    ~NavMeshSystem() override;
    NavMeshSystem(const NavMeshSystem&) = delete;
    NavMeshSystem& operator=(const NavMeshSystem&) = delete;

    // Builds from the active, enabled NavWalkable and NavObstacle sources of both scenes, with the
    // settings of the first NavMeshSurface (defaults without one). Agents stay where they stand and
    // plan again to their destinations. False when nothing walkable came out.
    bool Rebuild();
    bool HasMesh() const { return mesh_ != nullptr; }
    const NavMeshBuildStats& lastBuild() const { return stats_; }
    const NavMeshBuildSettings& settings() const { return settings_; }

    // The nearest navmesh point within maxDistance (a sphere) of `point`.
    bool SamplePosition(Vector3 point, float maxDistance, NavMeshHit* hit);
    // The shortest path between the navmesh points nearest to `from` and `to`; true for a complete or
    // partial path.
    bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath* path);

    // A source was enabled or disabled: a scene that had nothing walkable builds at its next use.
    // A mesh that exists stays as built until Rebuild(), so spawning obstacles never stalls a frame.
    void SourcesChanged();

    // Agents take their crowd parameters, the crowd takes one step of the scaled delta (none while
    // paused), then agents write their positions and rotations to their transforms.
    void AfterUpdate(Engine&) override;
    // Builds the navmesh of the scene that was just loaded.
    void OnSceneLoaded(Engine&, Scene&) override;

    int agentCount() const { return static_cast<int>(agents_.size()); }
    int crowdCapacity() const { return crowdCapacity_; }

  private:
    friend class NavAgent;

    // Agent bookkeeping, called by NavAgent.
    void Register(NavAgent& agent);
    void Unregister(NavAgent& agent);
    // Puts the agent into the crowd at the navmesh point nearest `feet`; false when there is none near.
    bool Enter(NavAgent& agent, Vector3 feet);
    void Leave(NavAgent& agent);
    bool Plan(NavAgent& agent, Vector3 target);
    float RemainingDistance(const NavAgent& agent);
    const CrowdAgent* AgentOf(const NavAgent& agent) const;

    void BuildIfPending();
    // Re-creates the crowd (new mesh or more room) and puts every registered agent back.
    void ResetCrowd(int capacity);
    void PushParameters(NavAgent& agent);
    void WriteBack(NavAgent& agent, float dt);

    Engine& engine_;
    NavMeshBuildSettings settings_;
    NavMeshBuildStats stats_;
    NavMeshHandle mesh_;
    NavMeshQueryHandle query_;
    std::unique_ptr<Crowd> crowd_;
    std::unique_ptr<dtQueryFilter> filter_;
    int crowdCapacity_ = 64;
    bool pending_ = true;  // never built, or built with nothing walkable and sources changed since
    std::vector<Ref<NavAgent>> agents_;
    // The navmesh point nearest the last destination planned to: agents chasing one target plan to the
    // same point in the same frame, and the answer depends only on the point (the mesh never changes
    // under a query; a rebuild forgets it).
    struct NearestTarget {
        bool valid = false;
        Vector3 target;
        uint32_t ref = 0;
        float end[3] = {};
    };
    NearestTarget nearestTarget_;
};

// Navigation queries on the current engine (Engine::Current()), for code that has no engine at hand.
class NavMesh {
  public:
    static bool SamplePosition(Vector3 point, float maxDistance, NavMeshHit* hit);
    static bool CalculatePath(Vector3 from, Vector3 to, NavMeshPath* path);
    static bool Rebuild();
};

}  // namespace engine
