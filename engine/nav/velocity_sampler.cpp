// Sampled obstacle avoidance. Every operation is done in the order and precision Detour's query does it,
// so a sample gets the same penalty bit for bit; only the work is arranged differently: terms that do not
// depend on the sample are worked out once per query, and the samples of a refinement level are evaluated
// four at a time (SSE2), or eight where the processor has AVX. The query's early outs (a sample that cannot
// beat the best so far) become one test per sample in the choosing pass: a sample's time to impact only ever
// falls as obstacles are added, so testing the final value rejects the same samples.
#include "engine/nav/velocity_sampler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <DetourCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace engine {

namespace {

constexpr float kSweepEps = 0.0001f;
constexpr float kTouchDistance = 0.01f;
constexpr float kPi = 3.14159265f;

#if !defined(__SSE2__)
// The ray from ap along u hits segment bp-bq at ap + u * t, t in [0, 1].
bool RayHitsSegment(const float* ap, const float* u, const float* bp, const float* bq, float& t) {
    float v[3], w[3];
    dtVsub(v, bq, bp);
    dtVsub(w, ap, bp);
    float d = dtVperp2D(u, v);
    if (std::fabs(d) < 1e-6f) return false;
    d = 1.0f / d;
    t = dtVperp2D(v, w) * d;
    if (t < 0 || t > 1) return false;
    const float s = dtVperp2D(u, w) * d;
    return !(s < 0 || s > 1);
}
#endif

void Normalize2D(float* v) {
    float d = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    if (d == 0) return;
    d = 1.0f / d;
    v[0] *= d;
    v[2] *= d;
}

}  // namespace

bool VelocitySampler::HasWideLanes() {
#if defined(__GNUC__) && defined(__x86_64__)
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

void VelocitySampler::Reset() {
    circleCount_ = 0;
    segmentCount_ = 0;
}

void VelocitySampler::AddCircle(const float* pos, float radius, const float* vel, const float* dvel) {
    if (circleCount_ >= kMaxCircles) return;
    const int i = circleCount_++;
    cx_[i] = pos[0];
    cy_[i] = pos[1];
    cz_[i] = pos[2];
    crad_[i] = radius;
    cvx_[i] = vel[0];
    cvz_[i] = vel[2];
    cdvx_[i] = dvel[0];
    cdvy_[i] = dvel[1];
    cdvz_[i] = dvel[2];
}

void VelocitySampler::AddSegment(const float* p, const float* q) {
    if (segmentCount_ >= kMaxSegments) return;
    Segment& seg = segments_[segmentCount_++];
    dtVcopy(seg.p, p);
    dtVcopy(seg.q, q);
}

void VelocitySampler::Evaluate(int count, const float* pos, const float* vel, const float* dvel,
                               Terms& terms) const {
    const float* vx = terms.vx;
    const float* vz = terms.vz;
#if defined(__SSE2__)
    const __m128 half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f), zero = _mm_setzero_ps(),
                 one = _mm_set1_ps(1.0f), eps = _mm_set1_ps(kSweepEps), parallel = _mm_set1_ps(1e-6f),
                 horiz = _mm_set1_ps(horizTime_), signBit = _mm_set1_ps(-0.0f);
    const __m128 invVmax = _mm_set1_ps(invVmax_), wDes = _mm_set1_ps(weightDesVel_),
                 wCur = _mm_set1_ps(weightCurVel_);
    const __m128 dvx = _mm_set1_ps(dvel[0]), dvz = _mm_set1_ps(dvel[2]);
    const __m128 velx = _mm_set1_ps(vel[0]), velz = _mm_set1_ps(vel[2]);
    const __m128 px = _mm_set1_ps(pos[0]), pz = _mm_set1_ps(pos[2]);
    for (int j = 0; j < count; j += 4) {
        const __m128 ux = _mm_load_ps(vx + j), uz = _mm_load_ps(vz + j);
        // Straying from the wanted and the current velocity.
        __m128 dx = _mm_sub_ps(dvx, ux), dz = _mm_sub_ps(dvz, uz);
        _mm_store_ps(
            terms.vpen + j,
            _mm_mul_ps(wDes,
                       _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz))), invVmax)));
        dx = _mm_sub_ps(velx, ux);
        dz = _mm_sub_ps(velz, uz);
        _mm_store_ps(
            terms.vcpen + j,
            _mm_mul_ps(wCur,
                       _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz))), invVmax)));

        // The velocity relative to each circle, as reciprocal velocity obstacles see it.
        const __m128 bx = _mm_sub_ps(_mm_mul_ps(ux, two), velx);
        const __m128 bz = _mm_sub_ps(_mm_mul_ps(uz, two), velz);
        __m128 tmin = horiz;
        __m128 side = zero;
        for (int i = 0; i < circleCount_; ++i) {
            const __m128 vabx = _mm_sub_ps(bx, _mm_set1_ps(cvx_[i]));
            const __m128 vabz = _mm_sub_ps(bz, _mm_set1_ps(cvz_[i]));
            const __m128 sd = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(dpx_[i]), vabx),
                                                               _mm_mul_ps(_mm_set1_ps(dpz_[i]), vabz)),
                                                    half),
                                         half);
            const __m128 sn = _mm_mul_ps(
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(npx_[i]), vabx), _mm_mul_ps(_mm_set1_ps(npz_[i]), vabz)),
                two);
            side = _mm_add_ps(side, _mm_min_ps(one, _mm_max_ps(zero, _mm_min_ps(sd, sn))));

            const __m128 a = _mm_add_ps(_mm_mul_ps(vabx, vabx), _mm_mul_ps(vabz, vabz));
            const __m128 b =
                _mm_add_ps(_mm_mul_ps(vabx, _mm_set1_ps(sx_[i])), _mm_mul_ps(vabz, _mm_set1_ps(sz_[i])));
            const __m128 d = _mm_sub_ps(_mm_mul_ps(b, b), _mm_mul_ps(a, _mm_set1_ps(sc_[i])));
            const __m128 swept = _mm_and_ps(_mm_cmpge_ps(a, eps), _mm_cmpge_ps(d, zero));
            if (_mm_movemask_ps(swept) == 0) continue;
            const __m128 ia = _mm_div_ps(one, _mm_or_ps(_mm_and_ps(swept, a), _mm_andnot_ps(swept, one)));
            const __m128 rd = _mm_sqrt_ps(_mm_and_ps(swept, d));
            __m128 t0 = _mm_mul_ps(_mm_sub_ps(b, rd), ia);
            const __m128 t1 = _mm_mul_ps(_mm_add_ps(b, rd), ia);
            // Overlapping: avoid more the deeper it is.
            const __m128 overlap = _mm_and_ps(_mm_cmplt_ps(t0, zero), _mm_cmpgt_ps(t1, zero));
            t0 = _mm_or_ps(_mm_and_ps(overlap, _mm_mul_ps(_mm_sub_ps(zero, t0), half)),
                           _mm_andnot_ps(overlap, t0));
            const __m128 ahead =
                _mm_and_ps(swept, _mm_and_ps(_mm_cmpge_ps(t0, zero), _mm_cmplt_ps(t0, tmin)));
            tmin = _mm_or_ps(_mm_and_ps(ahead, t0), _mm_andnot_ps(ahead, tmin));
        }

        for (int i = 0; i < segmentCount_; ++i) {
            const Segment& seg = segments_[i];
            __m128 hit, htmin;
            if (seg.touch) {
                // Right at the wall: moving away from it is free, anything else hits at once.
                const float nx = -(seg.q[2] - seg.p[2]);
                const float nz = seg.q[0] - seg.p[0];
                hit = _mm_cmpge_ps(
                    _mm_add_ps(_mm_mul_ps(_mm_set1_ps(nx), ux), _mm_mul_ps(_mm_set1_ps(nz), uz)), zero);
                htmin = zero;
            } else {
                // The ray from the agent along the sample hits the segment within a second.
                const float v0 = seg.q[0] - seg.p[0], v2 = seg.q[2] - seg.p[2];
                const __m128 w0 = _mm_sub_ps(px, _mm_set1_ps(seg.p[0])),
                             w2 = _mm_sub_ps(pz, _mm_set1_ps(seg.p[2]));
                __m128 d = _mm_sub_ps(_mm_mul_ps(uz, _mm_set1_ps(v0)), _mm_mul_ps(ux, _mm_set1_ps(v2)));
                const __m128 usable = _mm_cmpge_ps(_mm_andnot_ps(signBit, d), parallel);
                d = _mm_div_ps(one, _mm_or_ps(_mm_and_ps(usable, d), _mm_andnot_ps(usable, one)));
                const __m128 t = _mm_mul_ps(
                    _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(v2), w0), _mm_mul_ps(_mm_set1_ps(v0), w2)), d);
                const __m128 sp = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(uz, w0), _mm_mul_ps(ux, w2)), d);
                hit =
                    _mm_and_ps(usable, _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmple_ps(t, one)),
                                                  _mm_and_ps(_mm_cmpge_ps(sp, zero), _mm_cmple_ps(sp, one))));
                htmin = t;
            }
            // Avoid walls less than agents.
            htmin = _mm_mul_ps(htmin, two);
            const __m128 sooner = _mm_and_ps(hit, _mm_cmplt_ps(htmin, tmin));
            tmin = _mm_or_ps(_mm_and_ps(sooner, htmin), _mm_andnot_ps(sooner, tmin));
        }
        // The side bias, normalised so it never dominates, and the time penalty.
        if (circleCount_) side = _mm_div_ps(side, _mm_set1_ps(static_cast<float>(circleCount_)));
        const __m128 spen = _mm_mul_ps(_mm_set1_ps(weightSide_), side);
        const __m128 tpen = _mm_mul_ps(
            _mm_set1_ps(weightToi_),
            _mm_div_ps(one, _mm_add_ps(_mm_set1_ps(0.1f), _mm_mul_ps(tmin, _mm_set1_ps(invHorizTime_)))));
        _mm_store_ps(terms.tmin + j, tmin);
        _mm_store_ps(
            terms.penalty + j,
            _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_load_ps(terms.vpen + j), _mm_load_ps(terms.vcpen + j)), spen),
                tpen));
    }
#else
    for (int j = 0; j < count; ++j) {
        const float vcand[3] = {vx[j], 0, vz[j]};
        terms.vpen[j] = weightDesVel_ * (dtVdist2D(vcand, dvel) * invVmax_);
        terms.vcpen[j] = weightCurVel_ * (dtVdist2D(vcand, vel) * invVmax_);
        const float bx = vcand[0] * 2 - vel[0];
        const float bz = vcand[2] * 2 - vel[2];
        float tmin = horizTime_;
        float side = 0;
        for (int i = 0; i < circleCount_; ++i) {
            const float vabx = bx - cvx_[i];
            const float vabz = bz - cvz_[i];
            side += dtClamp(
                dtMin((dpx_[i] * vabx + dpz_[i] * vabz) * 0.5f + 0.5f, (npx_[i] * vabx + npz_[i] * vabz) * 2),
                0.0f, 1.0f);
            const float a = vabx * vabx + vabz * vabz;
            if (a < kSweepEps) continue;
            const float b = vabx * sx_[i] + vabz * sz_[i];
            const float d = b * b - a * sc_[i];
            if (d < 0.0f) continue;
            const float ia = 1.0f / a;
            const float rd = std::sqrt(d);
            float t0 = (b - rd) * ia;
            const float t1 = (b + rd) * ia;
            if (t0 < 0.0f && t1 > 0.0f) t0 = -t0 * 0.5f;
            if (t0 >= 0.0f && t0 < tmin) tmin = t0;
        }
        for (int i = 0; i < segmentCount_; ++i) {
            const Segment& seg = segments_[i];
            float htmin = 0;
            if (seg.touch) {
                float sdir[3], snorm[3];
                dtVsub(sdir, seg.q, seg.p);
                snorm[0] = -sdir[2];
                snorm[1] = 0;
                snorm[2] = sdir[0];
                if (dtVdot2D(snorm, vcand) < 0.0f) continue;
                htmin = 0.0f;
            } else if (!RayHitsSegment(pos, vcand, seg.p, seg.q, htmin)) {
                continue;
            }
            htmin *= 2.0f;
            if (htmin < tmin) tmin = htmin;
        }
        if (circleCount_) side /= static_cast<float>(circleCount_);
        const float spen = weightSide_ * side;
        const float tpen = weightToi_ * (1.0f / (0.1f + tmin * invHorizTime_));
        terms.tmin[j] = tmin;
        terms.penalty[j] = terms.vpen[j] + terms.vcpen[j] + spen + tpen;
    }
#endif
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same evaluation eight samples at a time, for processors with AVX (chosen at run time). Every lane
// does the operations the four-wide version does, in the same order, with the same IEEE single-precision
// results (no fused multiply-add: only AVX itself is enabled here), so a sample's penalty is the same.
__attribute__((target("avx"))) void VelocitySampler::EvaluateWide(int count, const float* pos,
                                                                  const float* vel, const float* dvel,
                                                                  Terms& terms) const {
    const float* vx = terms.vx;
    const float* vz = terms.vz;
    const __m256 half = _mm256_set1_ps(0.5f), two = _mm256_set1_ps(2.0f), zero = _mm256_setzero_ps(),
                 one = _mm256_set1_ps(1.0f), eps = _mm256_set1_ps(kSweepEps),
                 parallel = _mm256_set1_ps(1e-6f), horiz = _mm256_set1_ps(horizTime_),
                 signBit = _mm256_set1_ps(-0.0f);
    const __m256 invVmax = _mm256_set1_ps(invVmax_), wDes = _mm256_set1_ps(weightDesVel_),
                 wCur = _mm256_set1_ps(weightCurVel_);
    const __m256 dvx = _mm256_set1_ps(dvel[0]), dvz = _mm256_set1_ps(dvel[2]);
    const __m256 velx = _mm256_set1_ps(vel[0]), velz = _mm256_set1_ps(vel[2]);
    const __m256 px = _mm256_set1_ps(pos[0]), pz = _mm256_set1_ps(pos[2]);
    for (int j = 0; j < count; j += 8) {
        const __m256 ux = _mm256_load_ps(vx + j), uz = _mm256_load_ps(vz + j);
        // Straying from the wanted and the current velocity.
        __m256 dx = _mm256_sub_ps(dvx, ux), dz = _mm256_sub_ps(dvz, uz);
        _mm256_store_ps(terms.vpen + j,
                        _mm256_mul_ps(wDes, _mm256_mul_ps(_mm256_sqrt_ps(_mm256_add_ps(
                                                              _mm256_mul_ps(dx, dx), _mm256_mul_ps(dz, dz))),
                                                          invVmax)));
        dx = _mm256_sub_ps(velx, ux);
        dz = _mm256_sub_ps(velz, uz);
        _mm256_store_ps(terms.vcpen + j,
                        _mm256_mul_ps(wCur, _mm256_mul_ps(_mm256_sqrt_ps(_mm256_add_ps(
                                                              _mm256_mul_ps(dx, dx), _mm256_mul_ps(dz, dz))),
                                                          invVmax)));

        // The velocity relative to each circle, as reciprocal velocity obstacles see it.
        const __m256 bx = _mm256_sub_ps(_mm256_mul_ps(ux, two), velx);
        const __m256 bz = _mm256_sub_ps(_mm256_mul_ps(uz, two), velz);
        __m256 tmin = horiz;
        __m256 side = zero;
        for (int i = 0; i < circleCount_; ++i) {
            const __m256 vabx = _mm256_sub_ps(bx, _mm256_set1_ps(cvx_[i]));
            const __m256 vabz = _mm256_sub_ps(bz, _mm256_set1_ps(cvz_[i]));
            const __m256 sd =
                _mm256_add_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(dpx_[i]), vabx),
                                                          _mm256_mul_ps(_mm256_set1_ps(dpz_[i]), vabz)),
                                            half),
                              half);
            const __m256 sn = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(npx_[i]), vabx),
                                                          _mm256_mul_ps(_mm256_set1_ps(npz_[i]), vabz)),
                                            two);
            side = _mm256_add_ps(side, _mm256_min_ps(one, _mm256_max_ps(zero, _mm256_min_ps(sd, sn))));

            const __m256 a = _mm256_add_ps(_mm256_mul_ps(vabx, vabx), _mm256_mul_ps(vabz, vabz));
            const __m256 b = _mm256_add_ps(_mm256_mul_ps(vabx, _mm256_set1_ps(sx_[i])),
                                           _mm256_mul_ps(vabz, _mm256_set1_ps(sz_[i])));
            const __m256 d = _mm256_sub_ps(_mm256_mul_ps(b, b), _mm256_mul_ps(a, _mm256_set1_ps(sc_[i])));
            const __m256 swept =
                _mm256_and_ps(_mm256_cmp_ps(a, eps, _CMP_GE_OS), _mm256_cmp_ps(d, zero, _CMP_GE_OS));
            if (_mm256_movemask_ps(swept) == 0) continue;
            const __m256 ia =
                _mm256_div_ps(one, _mm256_or_ps(_mm256_and_ps(swept, a), _mm256_andnot_ps(swept, one)));
            const __m256 rd = _mm256_sqrt_ps(_mm256_and_ps(swept, d));
            __m256 t0 = _mm256_mul_ps(_mm256_sub_ps(b, rd), ia);
            const __m256 t1 = _mm256_mul_ps(_mm256_add_ps(b, rd), ia);
            // Overlapping: avoid more the deeper it is.
            const __m256 overlap =
                _mm256_and_ps(_mm256_cmp_ps(t0, zero, _CMP_LT_OS), _mm256_cmp_ps(t1, zero, _CMP_GT_OS));
            t0 = _mm256_or_ps(_mm256_and_ps(overlap, _mm256_mul_ps(_mm256_sub_ps(zero, t0), half)),
                              _mm256_andnot_ps(overlap, t0));
            const __m256 ahead = _mm256_and_ps(swept, _mm256_and_ps(_mm256_cmp_ps(t0, zero, _CMP_GE_OS),
                                                                    _mm256_cmp_ps(t0, tmin, _CMP_LT_OS)));
            tmin = _mm256_or_ps(_mm256_and_ps(ahead, t0), _mm256_andnot_ps(ahead, tmin));
        }

        for (int i = 0; i < segmentCount_; ++i) {
            const Segment& seg = segments_[i];
            __m256 hit, htmin;
            if (seg.touch) {
                // Right at the wall: moving away from it is free, anything else hits at once.
                const float nx = -(seg.q[2] - seg.p[2]);
                const float nz = seg.q[0] - seg.p[0];
                hit = _mm256_cmp_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(nx), ux),
                                                  _mm256_mul_ps(_mm256_set1_ps(nz), uz)),
                                    zero, _CMP_GE_OS);
                htmin = zero;
            } else {
                // The ray from the agent along the sample hits the segment within a second.
                const float v0 = seg.q[0] - seg.p[0], v2 = seg.q[2] - seg.p[2];
                const __m256 w0 = _mm256_sub_ps(px, _mm256_set1_ps(seg.p[0])),
                             w2 = _mm256_sub_ps(pz, _mm256_set1_ps(seg.p[2]));
                __m256 d = _mm256_sub_ps(_mm256_mul_ps(uz, _mm256_set1_ps(v0)),
                                         _mm256_mul_ps(ux, _mm256_set1_ps(v2)));
                const __m256 usable = _mm256_cmp_ps(_mm256_andnot_ps(signBit, d), parallel, _CMP_GE_OS);
                d = _mm256_div_ps(one, _mm256_or_ps(_mm256_and_ps(usable, d), _mm256_andnot_ps(usable, one)));
                const __m256 t = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(v2), w0),
                                                             _mm256_mul_ps(_mm256_set1_ps(v0), w2)),
                                               d);
                const __m256 sp =
                    _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(uz, w0), _mm256_mul_ps(ux, w2)), d);
                hit = _mm256_and_ps(usable, _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(t, zero, _CMP_GE_OS),
                                                                        _mm256_cmp_ps(t, one, _CMP_LE_OS)),
                                                          _mm256_and_ps(_mm256_cmp_ps(sp, zero, _CMP_GE_OS),
                                                                        _mm256_cmp_ps(sp, one, _CMP_LE_OS))));
                htmin = t;
            }
            // Avoid walls less than agents.
            htmin = _mm256_mul_ps(htmin, two);
            const __m256 sooner = _mm256_and_ps(hit, _mm256_cmp_ps(htmin, tmin, _CMP_LT_OS));
            tmin = _mm256_or_ps(_mm256_and_ps(sooner, htmin), _mm256_andnot_ps(sooner, tmin));
        }
        // The side bias, normalised so it never dominates, and the time penalty.
        if (circleCount_) side = _mm256_div_ps(side, _mm256_set1_ps(static_cast<float>(circleCount_)));
        const __m256 spen = _mm256_mul_ps(_mm256_set1_ps(weightSide_), side);
        const __m256 tpen = _mm256_mul_ps(
            _mm256_set1_ps(weightToi_),
            _mm256_div_ps(one, _mm256_add_ps(_mm256_set1_ps(0.1f),
                                             _mm256_mul_ps(tmin, _mm256_set1_ps(invHorizTime_)))));
        _mm256_store_ps(terms.tmin + j, tmin);
        _mm256_store_ps(terms.penalty + j,
                        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_load_ps(terms.vpen + j),
                                                                  _mm256_load_ps(terms.vcpen + j)),
                                                    spen),
                                      tpen));
    }
}
#endif

int VelocitySampler::SampleAdaptive(const float* pos, float radius, float vmax, const float* vel,
                                    const float* dvel, float* nvel, const dtObstacleAvoidanceParams& params) {
    // Per query: which side to pass each circle on, and the sweep terms that only depend on positions.
    for (int i = 0; i < circleCount_; ++i) {
        float dp[3] = {cx_[i] - pos[0], cy_[i] - pos[1], cz_[i] - pos[2]};
        const float s[3] = {dp[0], dp[1], dp[2]};
        dtVnormalize(dp);
        const float dv[3] = {cdvx_[i] - dvel[0], cdvy_[i] - dvel[1], cdvz_[i] - dvel[2]};
        const float orig[3] = {0, 0, 0};
        const float area = dtTriArea2D(orig, dp, dv);
        dpx_[i] = dp[0];
        dpz_[i] = dp[2];
        if (area < 0.01f) {
            npx_[i] = -dp[2];
            npz_[i] = dp[0];
        } else {
            npx_[i] = dp[2];
            npz_[i] = -dp[0];
        }
        const float r = radius + crad_[i];
        sx_[i] = s[0];
        sz_[i] = s[2];
        sc_[i] = dtVdot2D(s, s) - r * r;
    }
    // Samples are at most vmax (+0.001) long and a wall counts when a sample reaches it within a second,
    // so walls farther than that can never count: they are left out (the margin covers rounding).
    const float reach = vmax * 1.001f + 0.01f;
    int kept = 0;
    for (int i = 0; i < segmentCount_; ++i) {
        Segment& seg = segments_[i];
        float t = 0;
        const float distSqr = dtDistancePtSegSqr2D(pos, seg.p, seg.q, t);
        if (distSqr > reach * reach) continue;
        seg.touch = distSqr < dtSqr(kTouchDistance);
        if (kept != i) segments_[kept] = seg;
        ++kept;
    }
    segmentCount_ = kept;

    weightDesVel_ = params.weightDesVel;
    weightCurVel_ = params.weightCurVel;
    weightSide_ = params.weightSide;
    weightToi_ = params.weightToi;
    horizTime_ = params.horizTime;
    invHorizTime_ = 1.0f / params.horizTime;
    invVmax_ = vmax > 0 ? 1.0f / vmax : FLT_MAX;
    dtVset(nvel, 0, 0, 0);

    // The sampling pattern: a sample at zero, then rings of divs directions, every other ring turned by
    // half a division, aligned to the wanted velocity.
    float pat[(DT_MAX_PATTERN_DIVS * DT_MAX_PATTERN_RINGS + 1) * 2];  // only what is written is read
    int npat = 0;
    const int nd = dtClamp(static_cast<int>(params.adaptiveDivs), 1, DT_MAX_PATTERN_DIVS);
    const int nr = dtClamp(static_cast<int>(params.adaptiveRings), 1, DT_MAX_PATTERN_RINGS);
    const int depth = static_cast<int>(params.adaptiveDepth);
    const float da = (1.0f / static_cast<float>(nd)) * kPi * 2;
    if (nd != patternDivs_) {
        patternDivs_ = nd;
        cosDiv_ = std::cos(da);
        sinDiv_ = std::sin(da);
        cosHalfDiv_ = std::cos(da * 0.5f);
        sinHalfDiv_ = std::sin(da * 0.5f);
    }
    const float ca = cosDiv_;
    const float sa = sinDiv_;
    float ddir[6];
    dtVcopy(ddir, dvel);
    Normalize2D(ddir);
    // Turned by half a division.
    ddir[3] = ddir[0] * cosHalfDiv_ - ddir[2] * sinHalfDiv_;
    ddir[4] = ddir[1];
    ddir[5] = ddir[0] * sinHalfDiv_ + ddir[2] * cosHalfDiv_;
    pat[0] = 0;
    pat[1] = 0;
    npat++;
    for (int j = 0; j < nr; ++j) {
        const float r = static_cast<float>(nr - j) / static_cast<float>(nr);
        pat[npat * 2 + 0] = ddir[(j % 2) * 3] * r;
        pat[npat * 2 + 1] = ddir[(j % 2) * 3 + 2] * r;
        float* last1 = pat + npat * 2;
        float* last2 = last1;
        npat++;
        for (int i = 1; i < nd - 1; i += 2) {
            pat[npat * 2 + 0] = last1[0] * ca + last1[1] * sa;
            pat[npat * 2 + 1] = -last1[0] * sa + last1[1] * ca;
            pat[npat * 2 + 2] = last2[0] * ca - last2[1] * sa;
            pat[npat * 2 + 3] = last2[0] * sa + last2[1] * ca;
            last1 = pat + npat * 2;
            last2 = last1 + 2;
            npat += 2;
        }
        if ((nd & 1) == 0) {
            // As the query has it: the entry written is one past the one counted, which stays zero here.
            pat[npat * 2 + 0] = 0;
            pat[npat * 2 + 1] = 0;
            pat[npat * 2 + 2] = last2[0] * ca - last2[1] * sa;
            pat[npat * 2 + 3] = last2[0] * sa + last2[1] * ca;
            npat++;
        }
    }

    // Refine: each level samples the pattern around the best so far at half the previous scale.
    float cr = vmax * (1.0f - params.velBias);
    float res[3] = {dvel[0] * params.velBias, 0, dvel[2] * params.velBias};
    int ns = 0;
    Terms& terms = terms_;
    for (int k = 0; k < depth; ++k) {
        int count = 0;
        for (int i = 0; i < npat; ++i) {
            const float x = res[0] + pat[i * 2 + 0] * cr;
            const float z = res[2] + pat[i * 2 + 1] * cr;
            if (dtSqr(x) + dtSqr(z) > dtSqr(vmax + 0.001f)) continue;
            terms.vx[count] = x;
            terms.vz[count] = z;
            ++count;
        }
        for (int i = count; i % 8 != 0; ++i) terms.vx[i] = terms.vz[i] = 0;  // padding lanes, never read back
#if defined(__GNUC__) && defined(__x86_64__)
        if (wide_)
            EvaluateWide(count, pos, vel, dvel, terms);
        else
#endif
            Evaluate(count, pos, vel, dvel, terms);
        ns += count;

        // In sample order: the first sample of least penalty wins. A sample is out, as the query's early
        // outs have it, when even its least possible time penalty cannot beat the best so far; that is
        // only worth testing for a sample that would win.
        float minPenalty = FLT_MAX;
        float bvel[3] = {0, 0, 0};
        for (int j = 0; j < count; ++j) {
            const float penalty = terms.penalty[j];
            if (!(penalty < minPenalty)) continue;
            const float minPen = minPenalty - terms.vpen[j] - terms.vcpen[j];
            const float tThreshold = (weightToi_ / minPen - 0.1f) * horizTime_;
            if (tThreshold - horizTime_ > -FLT_EPSILON || terms.tmin[j] < tThreshold) continue;
            minPenalty = penalty;
            bvel[0] = terms.vx[j];
            bvel[2] = terms.vz[j];
        }
        dtVcopy(res, bvel);
        cr *= 0.5f;
    }
    dtVcopy(nvel, res);
    return ns;
}

}  // namespace engine
