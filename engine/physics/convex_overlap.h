// Internal to engine/physics: whether two convex shapes overlap, as the trigger pass and the overlap
// queries count it.
#pragma once

#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// Shapes closer than this to merely touching do not count as overlapping, so that resting contacts do not
// flicker in and out (GJK is accurate to about 0.1 mm).
constexpr float kOverlapSlop = 1e-3f;

// Every convex shape is a core (a point for a sphere, a segment for a capsule, the inner box of a box)
// grown by its margin. Two shapes overlap when their cores intersect or lie closer than the sum of their
// margins less kOverlapSlop.
//
// Spheres and capsules against each other and spheres against boxes are measured in closed form, box
// pairs by separating axes where those settle the answer; other pairs go through GJK.
bool ShapesOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                   const btTransform& tb);

// A shape's core where it stands: a point, a segment from p - axis * half to p + axis * half, or a box of
// half extents `box` in the frame `basis` around p (Other for shapes measured by GJK only).
struct ShapeCore {
    enum Kind { Point, Segment, Box, Other } kind = Other;
    btVector3 p;
    btVector3 axis;
    btScalar half = 0;
    btMatrix3x3 basis;
    btVector3 box;
    btScalar margin = 0;
};
ShapeCore CoreOf(const btConvexShape* shape, const btTransform& at);

// ShapesOverlap with the cores already worked out (a pass that tests each shape against many).
bool CoresOverlap(const ShapeCore& ca, const btConvexShape* a, const btTransform& ta, const ShapeCore& cb,
                  const btConvexShape* b, const btTransform& tb);

// The GJK answer alone, for any pair of convex shapes (tests compare the closed forms with it).
bool GjkOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb);

}  // namespace engine::physics_detail
