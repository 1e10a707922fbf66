// Overlap of convex shapes: closed forms for spheres, capsules and boxes, GJK for the rest.
#include "engine/physics/convex_overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

using Core = ShapeCore;

}  // namespace

ShapeCore CoreOf(const btConvexShape* shape, const btTransform& at) {
    Core c;
    c.p = at.getOrigin();
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            c.kind = Core::Point;
            c.margin = static_cast<const btSphereShape*>(shape)->getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            c.kind = Core::Segment;
            c.axis = at.getBasis().getColumn(capsule->getUpAxis());
            c.half = capsule->getHalfHeight();
            c.margin = capsule->getRadius();
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            c.kind = Core::Box;
            c.basis = at.getBasis();
            c.box = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithoutMargin();
            c.margin = shape->getMargin();
            break;
        default:
            break;
    }
    return c;
}

namespace {

btScalar SqrDistancePointSegment(const btVector3& q, const btVector3& p, const btVector3& axis,
                                 btScalar half) {
    const btScalar t = std::clamp(axis.dot(q - p), -half, half);
    return (q - (p + axis * t)).length2();
}

// Closest points of two segments (each as centre, unit axis and half length).
btScalar SqrDistanceSegments(const Core& a, const Core& b) {
    const btVector3 r = a.p - b.p;
    const btScalar d = a.axis.dot(b.axis);
    const btScalar e = a.axis.dot(r);
    const btScalar f = b.axis.dot(r);
    const btScalar denom = 1 - d * d;
    // s along a, t along b, both in [-half, half]: minimise |r + a.axis s - b.axis t|.
    btScalar s = denom > btScalar(1e-6) ? std::clamp((d * f - e) / denom, -a.half, a.half) : 0;
    btScalar t = std::clamp(d * s + f, -b.half, b.half);
    s = std::clamp(d * t - e, -a.half, a.half);
    t = std::clamp(d * s + f, -b.half, b.half);
    return (r + a.axis * s - b.axis * t).length2();
}

btScalar SqrDistancePointBox(const btVector3& q, const Core& box) {
    const btVector3 local = (q - box.p) * box.basis;  // basis transposed times the offset
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar out = std::fabs(local[i]) - box.box[i];
        if (out > 0) sum += out * out;
    }
    return sum;
}

// Separating axes of two boxes, for the boxes themselves and for both grown by `grow`: 0 when an axis
// separates the grown boxes, 1 when no axis separates the boxes themselves, -1 in between.
int BoxPairClass(const Core& a, const Core& b, btScalar grow) {
    // B's axes in A's frame, and the centre offset in A's frame.
    btScalar r[3][3], ar[3][3];
    btVector3 acol[3], bcol[3];
    for (int i = 0; i < 3; ++i) {
        acol[i] = a.basis.getColumn(i);
        bcol[i] = b.basis.getColumn(i);
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = acol[i].dot(bcol[j]);
            ar[i][j] = std::fabs(r[i][j]) + btScalar(1e-6);
        }
    }
    const btVector3 d = b.p - a.p;
    const btScalar t[3] = {d.dot(acol[0]), d.dot(acol[1]), d.dot(acol[2])};
    const btVector3& ea = a.box;
    const btVector3& eb = b.box;
    bool apart = false;  // some axis separates the boxes themselves
    // On an axis the boxes reach `reach` from their centres, the grown ones `reach + grow * spread`.
    const auto axis = [&](btScalar distance, btScalar reach, btScalar spread) {
        distance = std::fabs(distance);
        if (distance <= reach) return false;
        apart = true;
        return distance > reach + grow * spread;
    };
    for (int i = 0; i < 3; ++i) {
        const btScalar rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
        if (axis(t[i], ea[i] + rb, 1 + ar[i][0] + ar[i][1] + ar[i][2])) return 0;
    }
    for (int j = 0; j < 3; ++j) {
        const btScalar ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
        if (axis(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j], ra + eb[j],
                 1 + ar[0][j] + ar[1][j] + ar[2][j]))
            return 0;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const btScalar ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
            const btScalar rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
            const btScalar spread = ar[i2][j] + ar[i1][j] + ar[i][j2] + ar[i][j1];
            if (axis(t[i2] * r[i1][j] - t[i1] * r[i2][j], ra + rb, spread)) return 0;
        }
    }
    return apart ? -1 : 1;
}

// 1: overlap, 0: none, -1: no closed form for this pair.
int ClosedFormOverlap(const Core& a, const Core& b) {
    const btScalar reach = a.margin + b.margin - kOverlapSlop;
    const btScalar reach2 = reach > 0 ? reach * reach : 0;
    // Cores that meet overlap whatever the margins.
    const auto within = [&](btScalar sqrDistance) {
        return sqrDistance < reach2 || sqrDistance <= 0 ? 1 : 0;
    };
    if (a.kind == Core::Point && b.kind == Core::Point) return within((a.p - b.p).length2());
    if (a.kind == Core::Point && b.kind == Core::Segment)
        return within(SqrDistancePointSegment(a.p, b.p, b.axis, b.half));
    if (a.kind == Core::Segment && b.kind == Core::Point)
        return within(SqrDistancePointSegment(b.p, a.p, a.axis, a.half));
    if (a.kind == Core::Segment && b.kind == Core::Segment) return within(SqrDistanceSegments(a, b));
    if (a.kind == Core::Point && b.kind == Core::Box) return within(SqrDistancePointBox(a.p, b));
    if (a.kind == Core::Box && b.kind == Core::Point) return within(SqrDistancePointBox(b.p, a));
    if (a.kind == Core::Box && b.kind == Core::Box) {
        // Points of the two cores closer than `reach` have their midpoint within reach / 2 of both cores
        // along every axis, so boxes grown by half the reach that are apart leave no overlap; cores that
        // meet overlap whatever the margins. Only what lies between needs GJK.
        return BoxPairClass(a, b, std::max(reach, btScalar(0)) * btScalar(0.5));
    }
    return -1;
}

}  // namespace

bool GjkOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                const btTransform& tb) {
    // The distance of the cores, then the margins; no penetration depth is needed, which keeps EPA out.
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = tb.getOrigin() - ta.getOrigin();
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r))
        return r.distance < a->getMargin() + b->getMargin() - kOverlapSlop;
    if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    return btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r);
}

bool ShapesOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                   const btTransform& tb) {
    return CoresOverlap(CoreOf(a, ta), a, ta, CoreOf(b, tb), b, tb);
}

bool CoresOverlap(const ShapeCore& ca, const btConvexShape* a, const btTransform& ta, const ShapeCore& cb,
                  const btConvexShape* b, const btTransform& tb) {
    if (ca.kind != Core::Other && cb.kind != Core::Other) {
        const int closed = ClosedFormOverlap(ca, cb);
        if (closed >= 0) return closed == 1;
        // A box with the other's centre inside its core: the cores meet.
        if (ca.kind == Core::Box && SqrDistancePointBox(cb.p, ca) == 0) return true;
        if (cb.kind == Core::Box && SqrDistancePointBox(ca.p, cb) == 0) return true;
    }
    return GjkOverlap(a, ta, b, tb);
}

}  // namespace engine::physics_detail
