// Sampled obstacle avoidance for the crowd: picks, from velocities sampled around the wanted one, the one
// that best keeps clear of neighbours (circles) and walls (segments) over a time horizon. The same
// penalties, patterns and choice as Detour's dtObstacleAvoidanceQuery::sampleVelocityAdaptive, worked out
// four samples at a time, since in a dense pack this runs for every agent with all its neighbours.
#pragma once

#include <DetourObstacleAvoidance.h>

namespace engine {

class VelocitySampler {
  public:
    static constexpr int kMaxCircles = 8;
    static constexpr int kMaxSegments = 8;

    void Reset();
    // Ignored beyond kMaxCircles / kMaxSegments. Segments out of reach of every sample are dropped by the
    // query (they could never count), so segmentCount() may fall after SampleAdaptive.
    void AddCircle(const float* pos, float radius, const float* vel, const float* dvel);
    void AddSegment(const float* p, const float* q);
    int circleCount() const { return circleCount_; }
    // Eight samples at a time where the processor can (the default), or four: the same choice either way.
    void SetWideLanes(bool on) { wide_ = on && HasWideLanes(); }
    bool wideLanes() const { return wide_; }
    int segmentCount() const { return segmentCount_; }

    // Writes the chosen velocity (at most vmax long) to nvel and returns the number of samples taken.
    int SampleAdaptive(const float* pos, float radius, float vmax, const float* vel, const float* dvel,
                       float* nvel, const dtObstacleAvoidanceParams& params);

  private:
    // Per-sample terms of one refinement level (room for the largest pattern, padded to lanes of eight).
    static constexpr int kMaxSamples = ((DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1) + 7) / 8 * 8;
    struct Terms {
        alignas(32) float vx[kMaxSamples];
        alignas(32) float vz[kMaxSamples];
        alignas(32) float vpen[kMaxSamples];     // straying from the wanted velocity
        alignas(32) float vcpen[kMaxSamples];    // straying from the current velocity
        alignas(32) float tmin[kMaxSamples];     // time to the first impact, at most the horizon
        alignas(32) float penalty[kMaxSamples];  // the sum of all penalties
    };
    // Fills the terms of the first `count` samples.
    void Evaluate(int count, const float* pos, const float* vel, const float* dvel, Terms& terms) const;
    // The same, eight at a time where the processor has AVX.
    void EvaluateWide(int count, const float* pos, const float* vel, const float* dvel, Terms& terms) const;
    bool wide_ = HasWideLanes();
    static bool HasWideLanes();

    // Circles, one array per coordinate, as added and as prepared for a query.
    alignas(16) float cx_[kMaxCircles] = {}, cy_[kMaxCircles] = {}, cz_[kMaxCircles] = {};
    alignas(16) float crad_[kMaxCircles] = {};
    alignas(16) float cvx_[kMaxCircles] = {}, cvz_[kMaxCircles] = {};
    alignas(16) float cdvx_[kMaxCircles] = {}, cdvy_[kMaxCircles] = {}, cdvz_[kMaxCircles] = {};
    alignas(16) float dpx_[kMaxCircles] = {}, dpz_[kMaxCircles] = {};  // unit direction to the circle
    alignas(16) float npx_[kMaxCircles] = {}, npz_[kMaxCircles] = {};  // the side to pass it on
    alignas(16) float sx_[kMaxCircles] = {}, sz_[kMaxCircles] = {};    // circle centre from the agent
    alignas(16) float sc_[kMaxCircles] = {};                           // |s|^2 - (r0 + r1)^2
    int circleCount_ = 0;

    struct Segment {
        float p[3], q[3];
        bool touch;  // the agent is (almost) on it
    };
    Segment segments_[kMaxSegments] = {};
    int segmentCount_ = 0;

    // Set per query.
    float weightDesVel_ = 0, weightCurVel_ = 0, weightSide_ = 0, weightToi_ = 0, horizTime_ = 0;
    float invHorizTime_ = 0, invVmax_ = 0;
    Terms terms_ = {};
    // The pattern's turns, for the division count they were worked out for.
    int patternDivs_ = 0;
    float cosDiv_ = 1, sinDiv_ = 0, cosHalfDiv_ = 1, sinHalfDiv_ = 0;
};

}  // namespace engine
