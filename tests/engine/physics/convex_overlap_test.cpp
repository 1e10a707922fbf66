// The closed-form overlap of spheres, capsules and boxes agrees with GJK, away from touching.
#include <gtest/gtest.h>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <memory>
#include <random>

#include "engine/physics/convex_overlap.h"

namespace {

using engine::physics_detail::GjkOverlap;
using engine::physics_detail::ShapesOverlap;

// The kinds follow the order of the names array in the test below, with box as the default. Sizes
// come from the shared generator, so adding or reordering draws changes every later case.
std::unique_ptr<btConvexShape> MakeShape(int kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.05f, 1.5f);
    switch (kind) {
        case 0:
            return std::make_unique<btSphereShape>(size(rng));
        case 1:
            return std::make_unique<btCapsuleShape>(size(rng) * 0.5f, size(rng));
        case 2:
            return std::make_unique<btCapsuleShapeZ>(size(rng) * 0.5f, size(rng));
        default: {
            auto box = std::make_unique<btBoxShape>(btVector3(size(rng), size(rng), size(rng)));
            const btVector3 h = box->getHalfExtentsWithMargin();
            // The margin lies inside the box's half extents, so it must stay smaller than the
            // thinnest one. With a half extent of 0.05 it is capped at 0.025, leaving a core that
            // still has volume.
            box->setMargin(std::min(box->getMargin(), std::min({h.x(), h.y(), h.z()}) * 0.5f));
            return box;
        }
    }
}

btTransform RandomPose(std::mt19937& rng, float spread) {
    std::uniform_real_distribution<float> at(-spread, spread);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    btVector3 axis(unit(rng), unit(rng), unit(rng));
    // A nearly zero axis cannot be normalised reliably, so a fixed one replaces it.
    if (axis.length2() < 1e-4f) axis = {0, 1, 0};
    const btQuaternion rotation(axis.normalized(), unit(rng) * SIMD_PI);
    return btTransform(rotation, btVector3(at(rng), at(rng), at(rng)));
}

// Distance of the cores less the margins: negative when overlapping; used to skip near-touching cases,
// where the two methods may round differently.
float Clearance(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                const btTransform& tb) {
    btGjkEpaSolver2::sResults r;
    // Distance succeeds only when the cores are apart. If they already intersect there is no
    // distance to report, and -1 is returned: clearly overlapping, so the caller does not skip the
    // case as near-touching.
    if (btGjkEpaSolver2::Distance(a, ta, b, tb, tb.getOrigin() - ta.getOrigin(), r))
        return r.distance - a->getMargin() - b->getMargin();
    return -1.0f;
}

TEST(ConvexOverlap, ClosedFormsAgreeWithGjkForEveryPairOfKinds) {
    const char* names[] = {"sphere", "capsule", "capsuleZ", "box"};
    std::mt19937 rng(20261223);
    for (int ka = 0; ka < 4; ++ka) {
        for (int kb = 0; kb < 4; ++kb) {
            int overlapping = 0, apart = 0;
            for (int i = 0; i < 600; ++i) {
                auto a = MakeShape(ka, rng);
                auto b = MakeShape(kb, rng);
                const btTransform ta = RandomPose(rng, 1.5f);
                const btTransform tb = RandomPose(rng, 1.5f);
                // Pairs within 5 mm of touching are left out, so a rounding difference cannot fail
                // the test. The counters below ensure that enough cases remain.
                if (std::fabs(Clearance(a.get(), ta, b.get(), tb)) < 5e-3f) continue;
                const bool expected = GjkOverlap(a.get(), ta, b.get(), tb);
                ASSERT_EQ(ShapesOverlap(a.get(), ta, b.get(), tb), expected)
                    << names[ka] << " vs " << names[kb] << ", case " << i;
                // Swapping the arguments must not change the answer, whichever shape the closed
                // form expects first.
                ASSERT_EQ(ShapesOverlap(b.get(), tb, a.get(), ta), expected)
                    << names[kb] << " vs " << names[ka] << ", case " << i;
                (expected ? overlapping : apart)++;
            }
            // Both answers came up often enough for the comparison to mean something.
            EXPECT_GT(overlapping, 50) << names[ka] << " vs " << names[kb];
            EXPECT_GT(apart, 50) << names[ka] << " vs " << names[kb];
        }
    }
}

// Touching within the slop is not an overlap; a little deeper is. Both along a face and across a corner.
TEST(ConvexOverlap, TouchingWithinTheSlopDoesNotCount) {
    btSphereShape sphere(0.5f);
    btBoxShape box(btVector3(1, 1, 1));
    btCapsuleShape capsule(0.25f, 1.0f);
    const btTransform origin = btTransform::getIdentity();
    struct Case {
        const btConvexShape* other;
        btVector3 direction;  // from the sphere's centre
        float touching;       // centre distance at which the surfaces touch
    };
    const float boxMargin = box.getMargin();
    // The margin rounds the box's corners: the core's corner is at 1 - margin on each axis and the
    // surface lies one margin further out. With a margin of 0.04 that is 1.663 + 0.04 = 1.703,
    // short of the sharp corner's 1.732.
    const float corner = std::sqrt(3.0f) * (1.0f - boxMargin) + boxMargin;
    // Each touching distance adds the sphere's 0.5 to the other shape's reach along the direction.
    // The capsule stands along y, so it reaches 0.25 sideways but 0.5 + 0.25 at its end, giving
    // 0.75 and 1.25.
    const Case cases[] = {
        {&sphere, btVector3(1, 0, 0), 1.0f},
        {&box, btVector3(1, 0, 0), 1.5f},
        {&box, btVector3(1, 1, 1).normalized(), corner + 0.5f},
        {&capsule, btVector3(1, 0, 0), 0.75f},
        {&capsule, btVector3(0, 1, 0), 1.25f},
    };
    for (const Case& c : cases) {
        // A negative depth is a gap, and 0.0005 is contact within the 1 mm slop; 0.002 and 0.05
        // are real overlaps. The two middle values bracket the slop closely.
        for (const float depth : {-0.01f, 0.0005f, 0.002f, 0.05f}) {
            btTransform at = origin;
            at.setOrigin(c.direction * (c.touching - depth));
            const bool expected = depth > 1e-3f;
            EXPECT_EQ(ShapesOverlap(&sphere, origin, c.other, at), expected)
                << c.other->getName() << " at depth " << depth;
        }
    }
}

}  // namespace
