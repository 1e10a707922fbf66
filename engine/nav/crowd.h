// The crowd that moves navmesh agents: one step per frame steers every agent along its path corridor,
// keeps agents apart (separation, sampled obstacle avoidance, pairwise push-apart) and moves them along
// the navmesh surface. Built from Detour's corridor, local boundary, obstacle avoidance and navmesh query.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>

#include "engine/nav/detour_handles.h"
#include "engine/nav/nav_portals.h"
#include "engine/nav/velocity_sampler.h"

class dtNavMesh;

namespace engine {

// What a crowd step does for an agent (CrowdAgentParams::updateFlags).
enum CrowdUpdateFlags : uint8_t {
    kCrowdAnticipateTurns = 1,     // steers towards the corner after next as the next one comes near
    kCrowdObstacleAvoidance = 2,   // samples velocities that keep clear of neighbours and walls
    kCrowdSeparation = 4,          // drifts away from neighbours within collisionQueryRange
    kCrowdOptimizeVisibility = 8,  // shortcuts the corridor towards the corner after next when visible
    kCrowdOptimizeTopology = 16,   // re-plans the corridor's first stretch now and then for a shorter one
};

struct CrowdAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 6.0f;  // neighbours, walls and separation within this
    float pathOptimizationRange = 15.0f;
    float separationWeight = 0;
    uint8_t updateFlags = 0;
    uint8_t avoidanceType = 0;  // index of the avoidance parameters
};

struct CrowdNeighbour {
    int index;   // agent index in the crowd
    float dist;  // squared horizontal distance
};

struct CrowdAgent {
    static constexpr int kMaxNeighbours = 6;
    static constexpr int kMaxCorners = 4;

    bool active = false;
    bool walking = false;    // on the navmesh (an agent placed off it never moves)
    bool hasTarget = false;  // follows its corridor to targetPos
    bool partial = false;
    dtPathCorridor corridor;
    NavPortals::LocalWalls boundary;  // wall segments near the agent
    float topologyOptTime = 0;
    CrowdNeighbour neighbours[kMaxNeighbours];
    int neighbourCount = 0;
    float desiredSpeed = 0;
    float npos[3] = {};  // the simulated feet
    float disp[3] = {};  // push-apart displacement of one iteration
    float dvel[3] = {};  // wanted velocity: along the path, plus separation
    float nvel[3] = {};  // dvel after obstacle avoidance
    float vel[3] = {};   // actual velocity (nvel reached at maxAcceleration)
    CrowdAgentParams params;
    float cornerVerts[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerPolys[kMaxCorners] = {};
    int cornerCount = 0;
    mutable NavPortals::EndCache cornerEnd;  // for FindCorners
    dtPolyRef targetRef = 0;
    float targetPos[3] = {};
    float thinkClock = 0;  // counts up to the crowd's think period, then the agent plans again
    bool thinks = false;   // plans in the current step
};

class Crowd {
  public:
    static constexpr int kMaxAvoidanceTypes = 8;
    // Corridor length of every agent.
    static constexpr int kMaxPathPolys = 256;

    Crowd();
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    // maxAgentRadius sizes the search for the navmesh under a new agent. The mesh must outlive the crowd
    // and never change under it (a rebuild makes a new crowd).
    bool Init(int maxAgents, float maxAgentRadius, const dtNavMesh* mesh, const dtQueryFilter& filter);

    void SetAvoidanceParams(int type, const dtObstacleAvoidanceParams& params);
    const dtObstacleAvoidanceParams& avoidanceParams(int type) const { return avoidance_[type]; }

    // The lowest free index, or -1 when full. The agent stands at the navmesh point nearest `pos` and is
    // walking when there is one near.
    int AddAgent(const float* pos, const CrowdAgentParams& params);
    void RemoveAgent(int index);
    int capacity() const { return maxAgents_; }
    const CrowdAgent* agent(int index) const;
    CrowdAgent* editableAgent(int index);

    // Follows `polys` (starting at the agent's poly) to `target` from now on.
    void SetPath(int index, const float* target, const dtPolyRef* polys, int count, bool partial);
    // Drops the path: the agent brakes where it is.
    void ResetMoveTarget(int index);

    // The agent's next corners along its corridor (at most maxCorners), as dtPathCorridor::findCorners
    // finds them.
    int FindCorners(int index, float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys,
                    int maxCorners) const;

    // How often each agent plans: finds its neighbours and corners, shortcuts its corridor, steers and
    // samples avoidance. In the steps between it keeps the velocity it chose and only accelerates towards
    // it, is pushed apart from its neighbours and moves. Agents are spread evenly over the period; an
    // agent whose maxSpeed changed (it brakes, or walks on) plans in the next step. 0: every step.
    void SetThinkPeriod(float seconds) { thinkPeriod_ = seconds > 0 ? seconds : 0; }
    float thinkPeriod() const { return thinkPeriod_; }

    // Moves every agent by dt seconds.
    void Update(float dt);

    // Avoidance samples taken by the last Update (0 when no agent needed any).
    int lastSampleCount() const { return sampleCount_; }

  private:
    int FindCorners(const CrowdAgent& ag, float* cornerVerts, unsigned char* cornerFlags,
                    dtPolyRef* cornerPolys, int maxCorners) const;
    void OptimizeTopology(float dt);
    void BuildGrid();
    void FindNeighbours(int index);
    void Steer(CrowdAgent& ag) const;
    void PlanVelocity(CrowdAgent& ag);
    void ResolveCollisions();
    void MovePosition(CrowdAgent& ag);
    void OptimizePathVisibility(CrowdAgent& ag, const float* next);

    int maxAgents_ = 0;
    std::unique_ptr<CrowdAgent[]> agents_;
    std::vector<int> active_;  // indices of the active agents, ascending
    NavMeshQueryHandle query_;
    NavPortals portals_;
    bool havePortals_ = false;
    VelocitySampler sampler_;
    dtObstacleAvoidanceParams avoidance_[kMaxAvoidanceTypes] = {};
    dtQueryFilter filter_;
    float placementExtents_[3] = {};
    int sampleCount_ = 0;
    float thinkPeriod_ = 1.0f / 30.0f;

    // Neighbour grid, rebuilt every step: each active agent sits in the one cell under its centre; cells
    // are at least the largest collisionQueryRange wide, so the 3 x 3 cells around an agent hold every
    // agent within its range. cellStart_ indexes cellAgents_ (counting sort, agents ascending per cell),
    // which holds what the search reads of each agent, cell by cell.
    struct GridEntry {
        float x, y, z, height;
        int index;
    };
    float cellSize_ = 1;
    float gridMinX_ = 0, gridMinZ_ = 0;
    int gridWidth_ = 0, gridHeight_ = 0;
    std::vector<int> cellOf_;  // per active slot
    std::vector<int> cellStart_;
    std::vector<GridEntry> cellAgents_;
    std::vector<int> cellNext_;
    std::vector<uint64_t> keys_;  // neighbour candidates of one agent
    std::vector<dtPolyRef> pathScratch_;
};

}  // namespace engine
