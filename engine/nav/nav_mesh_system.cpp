// Navmesh builds and queries, and the once-per-frame crowd step that moves the agents.
#include "engine/nav/nav_mesh_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <spdlog/spdlog.h>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/crowd.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_walkable.h"

namespace engine {

namespace {

constexpr int kQueryNodes = 4096;
constexpr int kMaxPathPolys = Crowd::kMaxPathPolys;
constexpr int kMaxCorners = 256;
// How far from an agent's feet the navmesh may be for it to stand on it, and how far from a requested
// destination or path end the nearest navmesh point is looked for.
constexpr float kPlacementExtents[3] = {1.0f, 2.0f, 1.0f};
constexpr float kTargetExtents[3] = {5.0f, 5.0f, 5.0f};
// Speeds below this count as standing still (no turning).
constexpr float kTurnMinSpeed = 0.05f;
// A turn step at least this large turns a rotation that already faces the target onto the target.
constexpr float kNoTurnBelowDegrees = 1e-6f;

bool SameBits(Vector3 a, Vector3 b) {
    return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}
bool SameBits(Quaternion a, Quaternion b) {
    return std::memcmp(&a, &b, sizeof(Quaternion)) == 0;
}

Vector3 ToVector(const float* v) {
    return {v[0], v[1], v[2]};
}

// Detour takes points as float[3].
struct Point {
    float v[3];
    explicit Point(Vector3 p) : v{p.x, p.y, p.z} {}
};

// Path length from `from` through the first `count` corners.
float CornerLength(Vector3 from, const float* corners, int count) {
    float length = 0;
    for (int i = 0; i < count; ++i) {
        const Vector3 corner = ToVector(&corners[i * 3]);
        length += Vector3::Distance(from, corner);
        from = corner;
    }
    return length;
}

// Sampling patterns for the avoidance qualities, Low to High.
void SetAvoidancePresets(Crowd& crowd) {
    dtObstacleAvoidanceParams params = crowd.avoidanceParams(0);
    params.velBias = 0.5f;
    constexpr unsigned char kPatterns[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 4; ++i) {
        params.adaptiveDivs = kPatterns[i][0];
        params.adaptiveRings = kPatterns[i][1];
        params.adaptiveDepth = kPatterns[i][2];
        crowd.SetAvoidanceParams(i, params);
    }
}

}  // namespace

float NavMeshPath::Length() const {
    float length = 0;
    for (size_t i = 1; i < corners.size(); ++i) length += Vector3::Distance(corners[i - 1], corners[i]);
    return length;
}

NavMeshSystem& NavMeshSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<NavMeshSystem>()) return *system;
    return *engine.AddSystem<NavMeshSystem>(engine);
}

NavMeshSystem::NavMeshSystem(Engine& engine) : engine_(engine), filter_(std::make_unique<dtQueryFilter>()) {
    filter_->setIncludeFlags(kNavWalkableFlag);
}

NavMeshSystem::~NavMeshSystem() {
    for (const auto& ref : agents_)
        if (NavAgent* agent = ref.Get()) agent->crowdIndex_ = -1;
}

bool NavMeshSystem::Rebuild() {
    NavGeometry geometry;
    for (const NavWalkable* source : engine_.FindObjectsOfType<NavWalkable>())
        AppendSourceGeometry(*source, true, geometry);
    for (const NavObstacle* source : engine_.FindObjectsOfType<NavObstacle>())
        AppendSourceGeometry(*source, false, geometry);
    const NavMeshSurface* surface = engine_.FindObjectOfType<NavMeshSurface>();
    settings_ = surface ? surface->settings : NavMeshBuildSettings{};

    NavMeshHandle mesh = BuildNavMesh(geometry, settings_, stats_);
    pending_ = false;
    // The crowd and queries refer to the old mesh, so they go first (and the point found on it).
    nearestTarget_ = {};
    crowd_.reset();
    query_.reset();
    mesh_ = std::move(mesh);
    if (mesh_) {
        query_.reset(dtAllocNavMeshQuery());
        if (!query_ || dtStatusFailed(query_->init(mesh_.get(), kQueryNodes))) {
            spdlog::error("Navmesh: cannot create the query");
            query_.reset();
            mesh_.reset();
        } else {
            spdlog::info("Navmesh built: {} polygons from {} triangles on a {}x{} grid in {:.1f} ms",
                         stats_.polygons, stats_.triangles, stats_.gridWidth, stats_.gridHeight,
                         stats_.milliseconds);
        }
    }
    ResetCrowd(crowdCapacity_);
    return mesh_ != nullptr;
}

void NavMeshSystem::SourcesChanged() {
    if (!mesh_) pending_ = true;
}

void NavMeshSystem::BuildIfPending() {
    if (pending_) Rebuild();
}

void NavMeshSystem::OnSceneLoaded(Engine&, Scene&) {
    Rebuild();
}

void NavMeshSystem::ResetCrowd(int capacity) {
    // Where every agent stands now: the simulation's feet when it has them, else the transform's.
    std::vector<Vector3> feet;
    feet.reserve(agents_.size());
    for (const auto& ref : agents_) {
        NavAgent* agent = ref.Get();
        const CrowdAgent* ag = agent ? AgentOf(*agent) : nullptr;
        if (ag && ag->walking) {
            feet.push_back(ToVector(ag->npos));
        } else {
            feet.push_back(agent ? agent->transform().position() - Vector3{0, agent->baseOffset, 0}
                                 : Vector3{});
        }
        if (agent) agent->crowdIndex_ = -1;
    }
    crowd_.reset();
    crowdCapacity_ = capacity;
    if (mesh_) {
        crowd_ = std::make_unique<Crowd>();
        const float maxRadius = std::max(settings_.agentRadius, 0.5f) * 2;
        if (!crowd_->Init(crowdCapacity_, maxRadius, mesh_.get(), *filter_)) {
            spdlog::error("Navmesh: cannot create a crowd of {} agents", crowdCapacity_);
            crowd_.reset();
        } else {
            SetAvoidancePresets(*crowd_);
        }
    }
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavAgent* agent = agents_[i].Get();
        if (!agent) continue;
        if (crowd_) Enter(*agent, feet[i]);
        if (agent->hasPath_) agent->hasPath_ = Plan(*agent, agent->destination_);
    }
}

void NavMeshSystem::Register(NavAgent& agent) {
    std::erase_if(agents_, [](const Ref<NavAgent>& r) { return r.IsEmpty(); });
    agents_.emplace_back(&agent);
    if (crowd_) Enter(agent, agent.transform().position() - Vector3{0, agent.baseOffset, 0});
}

void NavMeshSystem::Unregister(NavAgent& agent) {
    Leave(agent);
    std::erase_if(agents_, [&](const Ref<NavAgent>& r) { return r.IsEmpty() || r.Get() == &agent; });
}

bool NavMeshSystem::Enter(NavAgent& agent, Vector3 feet) {
    Leave(agent);
    if (!crowd_) return false;
    Point snapped(feet);
    dtPolyRef ref = 0;
    query_->findNearestPoly(Point(feet).v, kPlacementExtents, filter_.get(), &ref, snapped.v);

    CrowdAgentParams params;
    params.radius = agent.radius;
    params.height = agent.height;
    params.maxSpeed = agent.speed;
    params.maxAcceleration = agent.acceleration;
    params.collisionQueryRange = agent.radius * 12;
    params.pathOptimizationRange = agent.radius * 30;
    const int index = crowd_->AddAgent(snapped.v, params);
    if (index < 0) {
        // Full: a crowd twice the size takes every agent back, then this one goes where it was asked.
        ResetCrowd(crowdCapacity_ * 2);
        return Enter(agent, feet);
    }
    agent.crowdIndex_ = index;
    PushParameters(agent);
    // An agent that stands off the navmesh is in the crowd but never moves.
    if (!ref) crowd_->editableAgent(index)->walking = false;
    return ref != 0;
}

void NavMeshSystem::Leave(NavAgent& agent) {
    if (crowd_ && agent.crowdIndex_ >= 0) crowd_->RemoveAgent(agent.crowdIndex_);
    agent.crowdIndex_ = -1;
}

const CrowdAgent* NavMeshSystem::AgentOf(const NavAgent& agent) const {
    if (!crowd_ || agent.crowdIndex_ < 0) return nullptr;
    const CrowdAgent* ag = crowd_->agent(agent.crowdIndex_);
    return ag && ag->active ? ag : nullptr;
}

bool NavMeshSystem::Plan(NavAgent& agent, Vector3 target) {
    if (!crowd_ || agent.crowdIndex_ < 0) return false;
    const CrowdAgent* ag = crowd_->agent(agent.crowdIndex_);
    if (!ag || !ag->active || !ag->walking) return false;
    if (!nearestTarget_.valid || !SameBits(nearestTarget_.target, target)) {
        nearestTarget_.ref = 0;
        dtVcopy(nearestTarget_.end, Point(target).v);
        query_->findNearestPoly(Point(target).v, kTargetExtents, filter_.get(), &nearestTarget_.ref,
                                nearestTarget_.end);
        nearestTarget_.target = target;
        nearestTarget_.valid = true;
    }
    const dtPolyRef targetRef = nearestTarget_.ref;
    float end[3];
    dtVcopy(end, nearestTarget_.end);
    if (!targetRef) return false;
    dtPolyRef path[kMaxPathPolys];
    int count = 0;
    const dtStatus status = query_->findPath(ag->corridor.getFirstPoly(), targetRef, ag->npos, end,
                                             filter_.get(), path, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    const bool partial = path[count - 1] != targetRef;
    if (partial) query_->closestPointOnPoly(path[count - 1], end, end, nullptr);

    // Planned at once, so the path exists as soon as the call returns.
    crowd_->SetPath(agent.crowdIndex_, end, path, count, partial);
    agent.hasPath_ = true;
    agent.partial_ = partial;
    agent.destination_ = ToVector(end);
    return true;
}

float NavMeshSystem::RemainingDistance(const NavAgent& agent) {
    if (!agent.hasPath_ || !crowd_ || agent.crowdIndex_ < 0) return 0;
    CrowdAgent* ag = crowd_->editableAgent(agent.crowdIndex_);
    if (!ag || !ag->active || !ag->walking || !ag->hasTarget) return 0;
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    const int count = crowd_->FindCorners(agent.crowdIndex_, corners, flags, polys, kMaxCorners);
    return CornerLength(ToVector(ag->npos), corners, count);
}

void NavMeshSystem::PushParameters(NavAgent& agent) {
    CrowdAgent* ag = crowd_->editableAgent(agent.crowdIndex_);
    CrowdAgentParams& params = ag->params;
    bool braking = agent.isStopped;
    if (!braking && agent.stoppingDistance > 0 && agent.hasPath_ && ag->hasTarget) {
        // The crowd's corners reach at most a few turns ahead; a path whose end is not among them is
        // longer than any sensible stopping distance.
        const bool endInSight =
            ag->cornerCount == 0 || (ag->cornerFlags[ag->cornerCount - 1] & DT_STRAIGHTPATH_END);
        braking = endInSight && CornerLength(ToVector(ag->npos), ag->cornerVerts, ag->cornerCount) <=
                                    agent.stoppingDistance;
    }
    params.radius = agent.radius;
    params.height = agent.height;
    params.maxAcceleration = agent.acceleration;
    // A braking agent keeps its path: it only wants no speed, and slows down at its acceleration.
    params.maxSpeed = braking ? 0.0f : agent.speed;
    params.collisionQueryRange = agent.radius * 12;
    params.pathOptimizationRange = agent.radius * 30;
    params.separationWeight = 2.0f;
    params.updateFlags =
        kCrowdAnticipateTurns | kCrowdOptimizeVisibility | kCrowdOptimizeTopology | kCrowdSeparation;
    if (agent.avoidance != NavAvoidance::None) {
        params.updateFlags |= kCrowdObstacleAvoidance;
        params.avoidanceType = static_cast<uint8_t>(static_cast<int>(agent.avoidance) - 1);
    }
}

void NavMeshSystem::WriteBack(NavAgent& agent, float dt) {
    const CrowdAgent* ag = AgentOf(agent);
    if (!ag || !ag->walking) return;
    Transform& t = agent.transform();
    if (agent.updatePosition) {
        agent.written_ = ToVector(ag->npos) + Vector3{0, agent.baseOffset, 0};
        t.SetPosition(agent.written_);
    }
    const Vector3 flat{ag->vel[0], 0, ag->vel[2]};
    if (!agent.updateRotation || !(flat.Magnitude() > kTurnMinSpeed)) return;
    // A velocity kept between planning steps asks for the facing it asked for before.
    if (!SameBits(flat, agent.lookVelocity_)) {
        agent.lookVelocity_ = flat;
        agent.look_ = Quaternion::LookRotation(flat);
    }
    const float maxDegrees = agent.angularSpeed * dt;
    // Turned all the way already: RotateTowards from a rotation to itself gives that rotation (their
    // angle is a rounding error, far below any real step), and a transform without a parent stores the
    // world rotation as it is, so setting it again would change nothing.
    if (maxDegrees >= kNoTurnBelowDegrees && !t.parent() && SameBits(t.localRotation(), agent.look_)) return;
    t.SetRotation(Quaternion::RotateTowards(t.rotation(), agent.look_, maxDegrees));
}

void NavMeshSystem::AfterUpdate(Engine& engine) {
    BuildIfPending();
    if (!crowd_) return;
    const float dt = engine.time().delta;
    if (dt <= 0) return;
    // Agents are visited by index: a warp may grow the crowd, which re-enters every agent.
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavAgent* agent = agents_[i].Get();
        if (!agent || agent->crowdIndex_ < 0) continue;
        if (agent->updatePosition &&
            Vector3::Distance(agent->transform().position(), agent->written_) > 1e-3f)
            agent->Warp(agent->transform().position());
        if (agent->crowdIndex_ >= 0) PushParameters(*agent);
    }
    crowd_->Update(dt);
    for (const auto& ref : agents_)
        if (NavAgent* agent = ref.Get()) WriteBack(*agent, dt);
}

bool NavMeshSystem::SamplePosition(Vector3 point, float maxDistance, NavMeshHit* hit) {
    BuildIfPending();
    NavMeshHit result;
    if (query_ && maxDistance >= 0) {
        const float extents[3] = {maxDistance, maxDistance, maxDistance};
        dtPolyRef ref = 0;
        float nearest[3];
        query_->findNearestPoly(Point(point).v, extents, filter_.get(), &ref, nearest);
        if (ref) {
            const Vector3 position = ToVector(nearest);
            const float distance = Vector3::Distance(point, position);
            if (distance <= maxDistance) result = {position, distance, true};
        }
    }
    if (hit) *hit = result;
    return result.hit;
}

bool NavMeshSystem::CalculatePath(Vector3 from, Vector3 to, NavMeshPath* path) {
    BuildIfPending();
    NavMeshPath result;
    dtPolyRef startRef = 0, endRef = 0;
    float start[3], end[3];
    if (query_) {
        query_->findNearestPoly(Point(from).v, kPlacementExtents, filter_.get(), &startRef, start);
        query_->findNearestPoly(Point(to).v, kTargetExtents, filter_.get(), &endRef, end);
    }
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    if (startRef && endRef &&
        !dtStatusFailed(
            query_->findPath(startRef, endRef, start, end, filter_.get(), polys, &count, kMaxPathPolys)) &&
        count > 0) {
        const bool partial = polys[count - 1] != endRef;
        if (partial) query_->closestPointOnPoly(polys[count - 1], end, end, nullptr);
        float corners[kMaxCorners * 3];
        int cornerCount = 0;
        query_->findStraightPath(start, end, polys, count, corners, nullptr, nullptr, &cornerCount,
                                 kMaxCorners);
        for (int i = 0; i < cornerCount; ++i) result.corners.push_back(ToVector(&corners[i * 3]));
        if (cornerCount > 0) result.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    }
    const bool found = result.status != NavPathStatus::Invalid;
    if (path) *path = std::move(result);
    return found;
}

namespace {
NavMeshSystem* CurrentSystem() {
    Engine* engine = Engine::Current();
    return engine ? &NavMeshSystem::Of(*engine) : nullptr;
}
}  // namespace

bool NavMesh::SamplePosition(Vector3 point, float maxDistance, NavMeshHit* hit) {
    if (NavMeshSystem* system = CurrentSystem()) return system->SamplePosition(point, maxDistance, hit);
    if (hit) *hit = {};
    return false;
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, NavMeshPath* path) {
    if (NavMeshSystem* system = CurrentSystem()) return system->CalculatePath(from, to, path);
    if (path) *path = {};
    return false;
}

bool NavMesh::Rebuild() {
    NavMeshSystem* system = CurrentSystem();
    return system && system->Rebuild();
}

}  // namespace engine
