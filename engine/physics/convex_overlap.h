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

// The GJK answer alone, for any pair of convex shapes (tests compare the closed forms with it).
bool GjkOverlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb);

}  // namespace engine::physics_detail
