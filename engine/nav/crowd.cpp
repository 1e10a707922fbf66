// The crowd step. Per step, in this order: topology optimisation (one agent), wall segments, neighbours,
// corners and visibility shortcuts, steering with separation, obstacle avoidance, velocity integration,
// push-apart, and the move along the navmesh.
//
// What it costs is what a dense pack costs (every agent with six neighbours and its walls), so the step
// does less than a general-purpose crowd where that changes nothing, or next to nothing:
// - The navmesh never changes under a crowd (a rebuild makes a new crowd and plans again), so polygon
//   references stay valid: no per-step check of corridors, targets or wall segments, no re-planning of
//   broken paths.
// - Paths are planned at once by the caller (SetPath), so there is no path request queue; the navmesh
//   has no off-mesh links, so no link traversal.
// - A new path does not drop the wall segments: they depend on where the agent stands, not on its path,
//   and are refreshed once it has moved a quarter of its query range.
// - Neighbours come from a uniform grid rebuilt each step (one cell per agent, cells at least the query
//   range wide): an exact search for the six nearest, without a cap on the candidates looked at and
//   without de-duplicating agents that span cells.
// - Obstacle avoidance (VelocitySampler) chooses exactly what Detour's query chooses, with the samples
//   worked out four (eight with AVX) at a time; walls no sample can reach are left out, and an agent
//   that wants no speed gets zero without sampling (every sample of a zero-speed pattern is zero).
// - Corners, surface moves, visibility rays, heights and wall searches run on a table of the mesh made at
//   Init (NavPortals: each polygon's corners, portals, walls, detail triangles and where a ray leaves it),
//   by Detour's own steps in Detour's order, instead of looking polygons, links and portals up through
//   the query each time; what the table cannot answer (polygons it does not hold, partial tile-border
//   links) goes to Detour. The wall search leaves out Detour's polygon-overlap tests when the table found
//   no two polygons overlapping (one level everywhere): there they never find one.
// - The per-agent planning (corners, visibility shortcut, steering, avoidance, neighbour search) runs
//   every thinkPeriod (1/30 s), staggered over the agents; in the steps between an agent keeps the
//   velocity it chose and still accelerates towards it, is pushed apart and moves along the navmesh
//   every step. A change of speed (braking at a stopping distance, isStopped) is planned for at once.
#include "engine/nav/crowd.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourNavMesh.h>

namespace engine {

namespace {

constexpr int kQueryNodes = 512;  // topology optimisation searches a few dozen polygons at most
constexpr float kTopologyOptimizeEvery = 0.5f;
constexpr float kCollisionResolveFactor = 0.7f;
constexpr int kCollisionIterations = 4;

// Unit direction towards the next corner, bent towards the one after it as the next comes near.
void SmoothSteerDirection(const CrowdAgent& ag, float* dir) {
    if (!ag.cornerCount) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    const float* p0 = &ag.cornerVerts[0];
    const float* p1 = &ag.cornerVerts[std::min(1, ag.cornerCount - 1) * 3];
    float dir0[3], dir1[3];
    dtVsub(dir0, p0, ag.npos);
    dtVsub(dir1, p1, ag.npos);
    dir0[1] = 0;
    dir1[1] = 0;
    const float len0 = dtVlen(dir0);
    const float len1 = dtVlen(dir1);
    if (len1 > 0.001f) dtVscale(dir1, dir1, 1.0f / len1);
    dir[0] = dir0[0] - dir1[0] * len0 * 0.5f;
    dir[1] = 0;
    dir[2] = dir0[2] - dir1[2] * len0 * 0.5f;
    dtVnormalize(dir);
}

void StraightSteerDirection(const CrowdAgent& ag, float* dir) {
    if (!ag.cornerCount) {
        dtVset(dir, 0, 0, 0);
        return;
    }
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    dtVnormalize(dir);
}

// Horizontal distance to the path end when it is among the corners, at most `range`.
float DistanceToGoal(const CrowdAgent& ag, float range) {
    if (!ag.cornerCount) return range;
    if (ag.cornerFlags[ag.cornerCount - 1] & DT_STRAIGHTPATH_END)
        return std::min(dtVdist2D(ag.npos, &ag.cornerVerts[(ag.cornerCount - 1) * 3]), range);
    return range;
}

// Velocity change limited by the acceleration, then the move by it.
void Integrate(CrowdAgent& ag, float dt) {
    const float maxDelta = ag.params.maxAcceleration * dt;
    float dv[3];
    dtVsub(dv, ag.nvel, ag.vel);
    const float ds = dtVlen(dv);
    if (ds > maxDelta) dtVscale(dv, dv, maxDelta / ds);
    dtVadd(ag.vel, ag.vel, dv);
    if (dtVlen(ag.vel) > 0.0001f)
        dtVmad(ag.npos, ag.npos, ag.vel, dt);
    else
        dtVset(ag.vel, 0, 0, 0);
}

}  // namespace

Crowd::Crowd() = default;
Crowd::~Crowd() = default;

bool Crowd::Init(int maxAgents, float maxAgentRadius, const dtNavMesh* mesh, const dtQueryFilter& filter) {
    if (maxAgents <= 0 || !mesh) return false;
    maxAgents_ = maxAgents;
    filter_ = filter;
    placementExtents_[0] = maxAgentRadius * 2.0f;
    placementExtents_[1] = maxAgentRadius * 1.5f;
    placementExtents_[2] = maxAgentRadius * 2.0f;

    query_.reset(dtAllocNavMeshQuery());
    if (!query_ || dtStatusFailed(query_->init(mesh, kQueryNodes))) return false;
    havePortals_ = portals_.Build(*mesh, *query_, filter_);

    dtObstacleAvoidanceParams params{};
    params.velBias = 0.4f;
    params.weightDesVel = 2.0f;
    params.weightCurVel = 0.75f;
    params.weightSide = 0.75f;
    params.weightToi = 2.5f;
    params.horizTime = 2.5f;
    params.gridSize = 33;
    params.adaptiveDivs = 7;
    params.adaptiveRings = 2;
    params.adaptiveDepth = 5;
    for (auto& p : avoidance_) p = params;

    agents_ = std::make_unique<CrowdAgent[]>(static_cast<size_t>(maxAgents));
    for (int i = 0; i < maxAgents; ++i)
        if (!agents_[i].corridor.init(kMaxPathPolys)) return false;
    active_.reserve(static_cast<size_t>(maxAgents));
    pathScratch_.resize(kMaxPathPolys);
    return true;
}

void Crowd::SetAvoidanceParams(int type, const dtObstacleAvoidanceParams& params) {
    if (type >= 0 && type < kMaxAvoidanceTypes) avoidance_[type] = params;
}

const CrowdAgent* Crowd::agent(int index) const {
    return index >= 0 && index < maxAgents_ ? &agents_[index] : nullptr;
}

CrowdAgent* Crowd::editableAgent(int index) {
    return index >= 0 && index < maxAgents_ ? &agents_[index] : nullptr;
}

int Crowd::AddAgent(const float* pos, const CrowdAgentParams& params) {
    int index = -1;
    for (int i = 0; i < maxAgents_; ++i) {
        if (!agents_[i].active) {
            index = i;
            break;
        }
    }
    if (index < 0) return -1;
    CrowdAgent& ag = agents_[index];
    ag.params = params;

    float nearest[3];
    dtVcopy(nearest, pos);
    dtPolyRef ref = 0;
    if (dtStatusFailed(query_->findNearestPoly(pos, placementExtents_, &filter_, &ref, nearest))) {
        dtVcopy(nearest, pos);
        ref = 0;
    }
    ag.corridor.reset(ref, nearest);
    ag.boundary.Reset();
    ag.partial = false;
    ag.topologyOptTime = 0;
    ag.neighbourCount = 0;
    dtVset(ag.dvel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.disp, 0, 0, 0);
    dtVcopy(ag.npos, nearest);
    ag.desiredSpeed = 0;
    ag.cornerCount = 0;
    ag.thinkClock = thinkPeriod_ * static_cast<float>(index % 4) / 4.0f;
    ag.thinks = false;
    ag.walking = ref != 0;
    ag.hasTarget = false;
    ag.targetRef = 0;
    dtVset(ag.targetPos, 0, 0, 0);
    ag.active = true;
    active_.insert(std::lower_bound(active_.begin(), active_.end(), index), index);
    return index;
}

void Crowd::RemoveAgent(int index) {
    if (index < 0 || index >= maxAgents_ || !agents_[index].active) return;
    agents_[index].active = false;
    active_.erase(std::lower_bound(active_.begin(), active_.end(), index));
    // Neighbour lists are kept between planning steps: none may name the agent that left.
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        ag.neighbourCount =
            static_cast<int>(std::remove_if(ag.neighbours, ag.neighbours + ag.neighbourCount,
                                            [index](const CrowdNeighbour& n) { return n.index == index; }) -
                             ag.neighbours);
    }
}

void Crowd::SetPath(int index, const float* target, const dtPolyRef* polys, int count, bool partial) {
    CrowdAgent* ag = editableAgent(index);
    if (!ag || !ag->active || count <= 0) return;
    ag->corridor.setCorridor(target, polys, count);
    ag->partial = partial;
    ag->targetRef = polys[count - 1];
    dtVcopy(ag->targetPos, target);
    ag->topologyOptTime = 0;
    ag->hasTarget = true;
    ag->cornerCount =
        FindCorners(*ag, ag->cornerVerts, ag->cornerFlags, ag->cornerPolys, CrowdAgent::kMaxCorners);
}

int Crowd::FindCorners(int index, float* cornerVerts, unsigned char* cornerFlags, dtPolyRef* cornerPolys,
                       int maxCorners) const {
    const CrowdAgent* ag = agent(index);
    if (!ag || !ag->active) return 0;
    return FindCorners(*ag, cornerVerts, cornerFlags, cornerPolys, maxCorners);
}

// The corners come from the portals laid out at Init (the same numbers Detour's portal lookups give),
// by Detour's own funnel; Detour answers only what the table cannot.
int Crowd::FindCorners(const CrowdAgent& ag, float* cornerVerts, unsigned char* cornerFlags,
                       dtPolyRef* cornerPolys, int maxCorners) const {
    if (havePortals_) {
        const int count = portals_.FindCorners(ag.corridor, cornerVerts, cornerFlags, cornerPolys, maxCorners,
                                               &ag.cornerEnd);
        if (count >= 0) return count;
    }
    // findCorners does not change the corridor; Detour's signature just does not say so.
    auto& corridor = const_cast<dtPathCorridor&>(ag.corridor);
    return corridor.findCorners(cornerVerts, cornerFlags, cornerPolys, maxCorners, query_.get(), &filter_);
}

void Crowd::ResetMoveTarget(int index) {
    CrowdAgent* ag = editableAgent(index);
    if (!ag || !ag->active) return;
    ag->hasTarget = false;
    ag->targetRef = 0;
    dtVset(ag->targetPos, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

// dtPathCorridor::movePosition towards npos, with the surface search on the table: the same search,
// the same merge of the polygons walked into the corridor, the same height. The corridor takes the result
// through reset (position) and setCorridor (path, target unchanged), which copy it as movePosition would
// have left it.
void Crowd::MovePosition(CrowdAgent& ag) {
    constexpr int kMaxVisited = 16;  // as movePosition has it
    dtPolyRef visited[kMaxVisited];
    int nvisited = 0;
    float result[3];
    dtPathCorridor& corridor = ag.corridor;
    if (!havePortals_ || !portals_.MoveAlongSurface(corridor.getFirstPoly(), corridor.getPos(), ag.npos,
                                                    result, visited, &nvisited, kMaxVisited)) {
        corridor.movePosition(ag.npos, query_.get(), &filter_);
        return;
    }
    const int count = corridor.getPathCount();
    std::copy(corridor.getPath(), corridor.getPath() + count, pathScratch_.begin());
    const int merged =
        dtMergeCorridorStartMoved(pathScratch_.data(), count, kMaxPathPolys, visited, nvisited);
    // setCorridor takes one polygon less than the corridor holds; a corridor that full is left to Detour.
    if (merged >= kMaxPathPolys) {
        corridor.movePosition(ag.npos, query_.get(), &filter_);
        return;
    }
    // Adjust the position to stay on top of the navmesh.
    float h = corridor.getPos()[1];
    if (portals_.PolyHeight(pathScratch_[0], result, &h) < 0)
        query_->getPolyHeight(pathScratch_[0], result, &h);
    result[1] = h;
    float target[3];
    dtVcopy(target, corridor.getTarget());
    corridor.reset(pathScratch_[0], result);
    corridor.setCorridor(target, pathScratch_.data(), merged);
}

// dtPathCorridor::optimizePathVisibility, with the ray cast on the table: a ray towards `next`, made
// pathOptimizationRange long, and the polygons it crosses become the corridor's start when it gets
// (almost) all the way. The corridor changes only then, through setCorridor (same target, and reset
// keeps the position as it is).
void Crowd::OptimizePathVisibility(CrowdAgent& ag, const float* next) {
    dtPathCorridor& corridor = ag.corridor;
    const float range = ag.params.pathOptimizationRange;
    if (!havePortals_) {
        corridor.optimizePathVisibility(next, range, query_.get(), &filter_);
        return;
    }
    const float* pos = corridor.getPos();
    // Clamp the ray to max distance.
    float goal[3];
    dtVcopy(goal, next);
    float dist = dtVdist2D(pos, goal);
    // If too close to the goal, do not try to optimize.
    if (dist < 0.01f) return;
    // Overshoot a little. This helps to optimize open fields in tiled meshes.
    dist = dtMin(dist + 0.01f, range);
    // Adjust ray length.
    float delta[3];
    dtVsub(delta, goal, pos);
    dtVmad(goal, pos, delta, range / dist);

    constexpr int kMaxRes = 32;  // as optimizePathVisibility has it
    dtPolyRef res[kMaxRes];
    float t = 0;
    int nres = 0;
    if (!portals_.Raycast(corridor.getFirstPoly(), pos, goal, &t, res, &nres, kMaxRes)) {
        corridor.optimizePathVisibility(next, range, query_.get(), &filter_);
        return;
    }
    if (!(nres > 1 && t > 0.99f)) return;
    const int count = corridor.getPathCount();
    std::copy(corridor.getPath(), corridor.getPath() + count, pathScratch_.begin());
    const int merged = dtMergeCorridorStartShortcut(pathScratch_.data(), count, kMaxPathPolys, res, nres);
    if (merged >= kMaxPathPolys) {
        corridor.optimizePathVisibility(next, range, query_.get(), &filter_);
        return;
    }
    float keep[3], target[3];
    dtVcopy(keep, pos);
    dtVcopy(target, corridor.getTarget());
    corridor.reset(pathScratch_[0], keep);
    corridor.setCorridor(target, pathScratch_.data(), merged);
}

// Every kTopologyOptimizeEvery seconds an agent may re-plan the start of its corridor; one agent per
// step, the one that has waited longest (the first of equals).
void Crowd::OptimizeTopology(float dt) {
    CrowdAgent* chosen = nullptr;
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (!ag.walking || !ag.hasTarget || !(ag.params.updateFlags & kCrowdOptimizeTopology)) continue;
        ag.topologyOptTime += dt;
        if (ag.topologyOptTime >= kTopologyOptimizeEvery &&
            (!chosen || ag.topologyOptTime > chosen->topologyOptTime))
            chosen = &ag;
    }
    if (chosen) {
        chosen->corridor.optimizePathTopology(query_.get(), &filter_);
        chosen->topologyOptTime = 0;
    }
}

void Crowd::BuildGrid() {
    const int n = static_cast<int>(active_.size());
    float maxRange = 0.01f;
    float minX = agents_[active_[0]].npos[0], maxX = minX;
    float minZ = agents_[active_[0]].npos[2], maxZ = minZ;
    for (const int i : active_) {
        const CrowdAgent& ag = agents_[i];
        maxRange = std::max(maxRange, ag.params.collisionQueryRange);
        minX = std::min(minX, ag.npos[0]);
        maxX = std::max(maxX, ag.npos[0]);
        minZ = std::min(minZ, ag.npos[2]);
        maxZ = std::max(maxZ, ag.npos[2]);
    }
    // A little wider than the range, so rounding never puts an agent within range two cells away.
    cellSize_ = maxRange * 1.001f + 0.001f;
    const int maxCells = std::max(256, 8 * n);
    for (;;) {
        gridWidth_ = static_cast<int>((maxX - minX) / cellSize_) + 1;
        gridHeight_ = static_cast<int>((maxZ - minZ) / cellSize_) + 1;
        if (static_cast<int64_t>(gridWidth_) * gridHeight_ <= maxCells) break;
        cellSize_ *= 2;  // agents spread far apart: fewer, wider cells
    }
    gridMinX_ = minX;
    gridMinZ_ = minZ;

    cellOf_.resize(static_cast<size_t>(n));
    cellStart_.assign(static_cast<size_t>(gridWidth_ * gridHeight_ + 1), 0);
    for (int s = 0; s < n; ++s) {
        const CrowdAgent& ag = agents_[active_[static_cast<size_t>(s)]];
        const int cx = std::clamp(static_cast<int>((ag.npos[0] - minX) / cellSize_), 0, gridWidth_ - 1);
        const int cz = std::clamp(static_cast<int>((ag.npos[2] - minZ) / cellSize_), 0, gridHeight_ - 1);
        const int cell = cx + cz * gridWidth_;
        cellOf_[static_cast<size_t>(s)] = cell;
        ++cellStart_[static_cast<size_t>(cell) + 1];
    }
    for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    cellNext_.assign(cellStart_.begin(), cellStart_.end() - 1);
    cellAgents_.resize(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) {
        const int index = active_[static_cast<size_t>(s)];
        const CrowdAgent& ag = agents_[index];
        const int at = cellNext_[static_cast<size_t>(cellOf_[static_cast<size_t>(s)])]++;
        cellAgents_[static_cast<size_t>(at)] = {ag.npos[0], ag.npos[1], ag.npos[2], ag.params.height, index};
    }
}

// The nearest agents within collisionQueryRange whose height spans overlap by more than half, nearest
// first. Agents off the navmesh count too: walking agents still keep clear of them.
void Crowd::FindNeighbours(int index) {
    CrowdAgent& ag = agents_[index];
    const float range = ag.params.collisionQueryRange;
    const float rangeSqr = range * range;
    const float x = ag.npos[0], y = ag.npos[1], z = ag.npos[2], height = ag.params.height;
    const int cx = std::clamp(static_cast<int>((x - gridMinX_) / cellSize_), 0, gridWidth_ - 1);
    const int cz = std::clamp(static_cast<int>((z - gridMinZ_) / cellSize_), 0, gridHeight_ - 1);
    const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, gridWidth_ - 1);
    // Candidates as keys (squared distance bits, then index: non-negative floats order as their bits),
    // gathered without branches; then each runs through a sorted row of the six least so far by min/max.
    keys_.resize(cellAgents_.size());
    int found = 0;
    for (int row = std::max(cz - 1, 0); row <= std::min(cz + 1, gridHeight_ - 1); ++row) {
        // The three cells of a row are one run of cellAgents_.
        const int end = cellStart_[static_cast<size_t>(row * gridWidth_ + x1 + 1)];
        for (int k = cellStart_[static_cast<size_t>(row * gridWidth_ + x0)]; k < end; ++k) {
            const GridEntry& e = cellAgents_[static_cast<size_t>(k)];
            const float dx = x - e.x, dz = z - e.z;
            const float distSqr = dx * dx + dz * dz;
            const bool near = (e.index != index) & (std::fabs(y - e.y) < (height + e.height) / 2.0f) &
                              (distSqr <= rangeSqr);
            keys_[static_cast<size_t>(found)] =
                (static_cast<uint64_t>(std::bit_cast<uint32_t>(distSqr)) << 32) |
                static_cast<uint32_t>(e.index);
            found += near ? 1 : 0;
        }
    }
    constexpr uint64_t kNone = ~uint64_t{0};
    uint64_t least[CrowdAgent::kMaxNeighbours];
    for (uint64_t& l : least) l = kNone;
    for (int c = 0; c < found; ++c) {
        uint64_t key = keys_[static_cast<size_t>(c)];
        for (uint64_t& l : least) {
            const uint64_t lo = std::min(l, key);
            key = std::max(l, key);
            l = lo;
        }
    }
    int count = 0;
    for (const uint64_t l : least) {
        if (l == kNone) break;
        ag.neighbours[count++] = {static_cast<int>(l & 0xffffffffu),
                                  std::bit_cast<float>(static_cast<uint32_t>(l >> 32))};
    }
    ag.neighbourCount = count;
}

// The wanted velocity: along the corridor at full speed (slowing within two radii of the path end),
// plus a drift away from neighbours, at most the desired speed.
void Crowd::Steer(CrowdAgent& ag) const {
    float dvel[3] = {0, 0, 0};
    if (ag.params.updateFlags & kCrowdAnticipateTurns)
        SmoothSteerDirection(ag, dvel);
    else
        StraightSteerDirection(ag, dvel);
    const float slowDownRadius = ag.params.radius * 2;
    const float speedScale = DistanceToGoal(ag, slowDownRadius) / slowDownRadius;
    ag.desiredSpeed = ag.params.maxSpeed;
    dtVscale(dvel, dvel, ag.desiredSpeed * speedScale);

    if (ag.params.updateFlags & kCrowdSeparation) {
        const float separationDist = ag.params.collisionQueryRange;
        const float invSeparationDist = 1.0f / separationDist;
        float w = 0;
        float disp[3] = {0, 0, 0};
        for (int j = 0; j < ag.neighbourCount; ++j) {
            const CrowdAgent& nei = agents_[ag.neighbours[j].index];
            float diff[3];
            dtVsub(diff, ag.npos, nei.npos);
            diff[1] = 0;
            const float distSqr = dtVlenSqr(diff);
            if (distSqr < 0.00001f || distSqr > dtSqr(separationDist)) continue;
            const float dist = std::sqrt(distSqr);
            const float weight = ag.params.separationWeight * (1.0f - dtSqr(dist * invSeparationDist));
            dtVmad(disp, disp, diff, weight / dist);
            w += 1.0f;
        }
        if (w > 0.0001f) {
            dtVmad(dvel, dvel, disp, 1.0f / w);
            const float speedSqr = dtVlenSqr(dvel);
            const float desiredSqr = dtSqr(ag.desiredSpeed);
            if (speedSqr > desiredSqr) dtVscale(dvel, dvel, desiredSqr / speedSqr);
        }
    }
    dtVcopy(ag.dvel, dvel);
}

// Picks nvel from velocities sampled around dvel, penalising those that run into neighbours or walls
// soon. An agent that wants no speed and no drift gets velocity zero without sampling: every sample of
// a zero-speed pattern is zero.
void Crowd::PlanVelocity(CrowdAgent& ag) {
    if (!(ag.params.updateFlags & kCrowdObstacleAvoidance)) {
        dtVcopy(ag.nvel, ag.dvel);
        return;
    }
    if (ag.desiredSpeed <= 0 && ag.dvel[0] == 0 && ag.dvel[2] == 0) {
        dtVset(ag.nvel, 0, 0, 0);
        return;
    }
    VelocitySampler& q = sampler_;
    q.Reset();
    for (int j = 0; j < ag.neighbourCount; ++j) {
        const CrowdAgent& nei = agents_[ag.neighbours[j].index];
        q.AddCircle(nei.npos, nei.params.radius, nei.vel, nei.dvel);
    }
    for (int j = 0; j < ag.boundary.count; ++j) {
        const float* s = ag.boundary.segments[j].s;
        if (dtTriArea2D(ag.npos, s, s + 3) < 0.0f) continue;
        q.AddSegment(s, s + 3);
    }
    const dtObstacleAvoidanceParams& params =
        avoidance_[std::min<int>(ag.params.avoidanceType, kMaxAvoidanceTypes - 1)];
    sampleCount_ +=
        q.SampleAdaptive(ag.npos, ag.params.radius, ag.desiredSpeed, ag.vel, ag.dvel, ag.nvel, params);
}

// Pushes overlapping neighbours apart, each agent taking half of every overlap (times the resolve
// factor) averaged over its overlaps. Agents exactly on top of each other get diverging pushes.
void Crowd::ResolveCollisions() {
    for (int iter = 0; iter < kCollisionIterations; ++iter) {
        for (const int i : active_) {
            CrowdAgent& ag = agents_[i];
            if (!ag.walking) continue;
            dtVset(ag.disp, 0, 0, 0);
            float w = 0;
            for (int j = 0; j < ag.neighbourCount; ++j) {
                const int other = ag.neighbours[j].index;
                const CrowdAgent& nei = agents_[other];
                float diff[3];
                dtVsub(diff, ag.npos, nei.npos);
                diff[1] = 0;
                float dist = dtVlenSqr(diff);
                const float reach = ag.params.radius + nei.params.radius;
                if (dist > dtSqr(reach)) continue;
                dist = std::sqrt(dist);
                float pen = reach - dist;
                if (dist < 0.0001f) {
                    if (i > other)
                        dtVset(diff, -ag.dvel[2], 0, ag.dvel[0]);
                    else
                        dtVset(diff, ag.dvel[2], 0, -ag.dvel[0]);
                    pen = 0.01f;
                } else {
                    pen = (1.0f / dist) * (pen * 0.5f) * kCollisionResolveFactor;
                }
                dtVmad(ag.disp, ag.disp, diff, pen);
                w += 1.0f;
            }
            if (w > 0.0001f) dtVscale(ag.disp, ag.disp, 1.0f / w);
        }
        for (const int i : active_) {
            CrowdAgent& ag = agents_[i];
            if (ag.walking) dtVadd(ag.npos, ag.npos, ag.disp);
        }
    }
}

void Crowd::Update(float dt) {
    sampleCount_ = 0;
    if (active_.empty()) return;
    OptimizeTopology(dt);

    // Which agents re-plan their velocity this step: each every thinkPeriod_ of its own clock, the clocks
    // set apart at AddAgent (a quarter of the margin keeps rounding from skipping a beat). A change of
    // speed (a brake, or the end of one) is acted on at once, in a step of its own that leaves the clock.
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        ag.thinkClock += dt;
        ag.thinks = ag.thinkClock + dt * 0.25f >= thinkPeriod_;
        if (ag.thinks) ag.thinkClock = std::clamp(ag.thinkClock - thinkPeriod_, 0.0f, thinkPeriod_);
        if (ag.hasTarget && ag.params.maxSpeed != ag.desiredSpeed) ag.thinks = true;
    }

    BuildGrid();
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (!ag.walking) continue;
        const float updateThr = ag.params.collisionQueryRange * 0.25f;
        if (dtVdist2DSqr(ag.npos, ag.boundary.center) > dtSqr(updateThr))
            portals_.UpdateWalls(ag.corridor.getFirstPoly(), ag.npos, ag.params.collisionQueryRange, *query_,
                                 filter_, ag.boundary);
    }
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (!ag.walking || !ag.thinks) continue;
        FindNeighbours(i);
    }

    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (!ag.walking || !ag.hasTarget || !ag.thinks) continue;
        ag.cornerCount =
            FindCorners(ag, ag.cornerVerts, ag.cornerFlags, ag.cornerPolys, CrowdAgent::kMaxCorners);
    }
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (!ag.walking || !ag.hasTarget || !ag.thinks) continue;
        // A corridor of one polygon has nothing to shortcut (the ray's polygons can only rejoin it at its
        // start), so the ray is not cast.
        if ((ag.params.updateFlags & kCrowdOptimizeVisibility) && ag.cornerCount > 0 &&
            ag.corridor.getPathCount() > 1) {
            const float* target = &ag.cornerVerts[std::min(1, ag.cornerCount - 1) * 3];
            OptimizePathVisibility(ag, target);
        }
    }
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (ag.walking && ag.hasTarget && ag.thinks) Steer(ag);
    }
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (ag.walking && ag.thinks) PlanVelocity(ag);
    }
    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (ag.walking) Integrate(ag, dt);
    }
    ResolveCollisions();

    for (const int i : active_) {
        CrowdAgent& ag = agents_[i];
        if (!ag.walking) continue;
        MovePosition(ag);
        dtVcopy(ag.npos, ag.corridor.getPos());
        // Without a path the corridor is just the polygon underfoot.
        if (!ag.hasTarget) {
            ag.corridor.reset(ag.corridor.getFirstPoly(), ag.npos);
            ag.partial = false;
        }
    }
}

}  // namespace engine
