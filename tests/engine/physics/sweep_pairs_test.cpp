// The sweep that finds the bounds pairs triggers are tested with: against a brute-force check, call after
// call, as boxes move a little, jump across the world, empty out and come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/key_sort.h"
#include "engine/physics/sweep_pairs.h"

namespace {

using engine::physics_detail::SweepBox;
using engine::physics_detail::SweepPairs;
using PairSet = std::set<std::pair<uint32_t, uint32_t>>;

// Groups 0..3; 0 meets only 3, 1 meets 2 and 3, 2 meets 1 and 3, 3 meets all (the physics world's table).
constexpr std::array<uint8_t, SweepPairs::kGroups> kMeets = {0b1000, 0b1100, 0b1010, 0b1111};

bool Empty(const SweepBox& b) {
    return !(b.min[0] <= b.max[0]);
}

PairSet BruteForce(const std::vector<SweepBox>& boxes) {
    PairSet pairs;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        for (uint32_t j = i + 1; j < boxes.size(); ++j) {
            const SweepBox& a = boxes[i];
            const SweepBox& b = boxes[j];
            if (Empty(a) || Empty(b) || !((kMeets[a.group] >> b.group) & 1u)) continue;
            bool overlap = true;
            for (int k = 0; k < 3; ++k) overlap = overlap && a.min[k] <= b.max[k] && a.max[k] >= b.min[k];
            if (overlap) pairs.insert({i, j});
        }
    }
    return pairs;
}

PairSet Swept(SweepPairs& sweep, const std::vector<SweepBox>& boxes) {
    std::vector<std::pair<uint32_t, uint32_t>> found;
    sweep.Find(boxes, found);
    PairSet pairs;
    for (auto [a, b] : found) {
        EXPECT_NE(a, b);
        const bool inserted = pairs.insert({std::min(a, b), std::max(a, b)}).second;
        EXPECT_TRUE(inserted) << "pair reported twice: " << a << ", " << b;
    }
    return pairs;
}

SweepBox Box(float x, float y, float z, float half, uint32_t group) {
    return {{x - half, y - half, z - half}, {x + half, y + half, z + half}, group};
}

TEST(SweepPairsTest, MatchesBruteForceAsBoxesMoveJumpAndEmpty) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.2f, 4.0f);
    std::uniform_real_distribution<float> nudge(-0.3f, 0.3f);
    std::uniform_int_distribution<uint32_t> group(0, 3);
    std::vector<SweepBox> boxes;
    for (int i = 0; i < 300; ++i) {
        boxes.push_back(
            Box(place(random), place(random) * 0.05f, place(random), size(random), group(random)));
        if (i % 25 == 0) boxes.back().max[2] += 20;  // a few long ones span many strips of z
    }
    boxes.push_back(Box(place(random), place(random) * 0.05f, place(random), size(random), group(random)));
    SweepPairs sweep(kMeets);
    size_t total = 0;
    for (int call = 0; call < 60; ++call) {
        const PairSet expected = BruteForce(boxes);
        ASSERT_EQ(Swept(sweep, boxes), expected) << "call " << call;
        total += expected.size();
        for (size_t i = 0; i < boxes.size(); ++i) {
            SweepBox& b = boxes[i];
            if (i % 37 == static_cast<size_t>(call % 37)) {
                // Jumps somewhere else, or empties out for a while and comes back.
                const float half = size(random);
                b = call % 3 == 0 ? SweepBox{{1, 0, 0}, {0, 0, 0}, b.group}
                                  : Box(place(random), 0, place(random), half, b.group);
            } else if (!Empty(b)) {
                const float dx = nudge(random), dz = nudge(random);
                b.min[0] += dx, b.max[0] += dx, b.min[2] += dz, b.max[2] += dz;
            }
        }
    }
    EXPECT_GT(total, 1000u);  // the boxes did meet
}

TEST(SweepPairsTest, EdgeCases) {
    SweepPairs sweep(kMeets);
    // Faces touching count; equal min x; a box inside another; groups that do not meet.
    std::vector<SweepBox> boxes = {
        Box(0, 0, 0, 1, 3),    Box(2, 0, 0, 1, 0),  // touching faces at x = 1
        Box(0, 0, 0, 0.1f, 2),                      // inside the first
        Box(0, 0, 0, 1, 0),    Box(0, 0, 0, 1, 1),  // 0 and 1 do not meet; both meet 3; 1 meets 2
        Box(0, 5, 0, 1, 3),                         // above: no y overlap
    };
    EXPECT_EQ(Swept(sweep, boxes), BruteForce(boxes));
    EXPECT_EQ(Swept(sweep, boxes).count({0, 1}), 1u);
    // A different set at the same size after Forget, and a smaller one without.
    std::vector<SweepBox> other(boxes.rbegin(), boxes.rend());
    sweep.Forget();
    EXPECT_EQ(Swept(sweep, other), BruteForce(other));
    other.resize(3);
    EXPECT_EQ(Swept(sweep, other), BruteForce(other));
    EXPECT_TRUE(Swept(sweep, {}).empty());
    // NaN bounds take no part.
    std::vector<SweepBox> nan = {Box(0, 0, 0, 1, 3), Box(0, 0, 0, 1, 3)};
    nan[1].min[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Swept(sweep, nan).empty());
    nan[1] = Box(0, 0, 0, 1, 3);
    nan[1].max[2] = std::numeric_limits<float>::quiet_NaN();
    sweep.Forget();
    EXPECT_TRUE(Swept(sweep, nan).empty());
    // Huge and infinite bounds: one strip for all, pairs still found.
    std::vector<SweepBox> wide = {Box(0, 0, 0, 1, 3), Box(0, 0, 0.5f, 1, 0), Box(0, 0, 1e30f, 1, 3)};
    wide[2].max[2] = std::numeric_limits<float>::infinity();
    sweep.Forget();
    EXPECT_EQ(Swept(sweep, wide), BruteForce(wide));
}

}  // namespace

namespace {

using engine::physics_detail::KeyedIndex;

// The pair keys' sort: against a stable comparison sort, for keys that share bytes and keys that do not.
TEST(KeySortTest, MatchesStableSort) {
    std::mt19937_64 random(3);
    for (const uint64_t mask : {0x0000FFFF0000FFFFull, ~0ull, 0x00000003000000FFull, 0ull}) {
        for (const size_t n : {0u, 1u, 2u, 17u, 1000u}) {
            std::vector<KeyedIndex> entries;
            for (size_t i = 0; i < n; ++i) entries.push_back({random() & mask, static_cast<uint32_t>(i)});
            std::vector<KeyedIndex> expected = entries;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const KeyedIndex& a, const KeyedIndex& b) { return a.key < b.key; });
            std::vector<KeyedIndex> scratch;
            engine::physics_detail::SortByKey(entries, scratch);
            ASSERT_EQ(entries.size(), expected.size());
            for (size_t i = 0; i < n; ++i) {
                EXPECT_EQ(entries[i].key, expected[i].key) << mask << " " << n << " " << i;
                EXPECT_EQ(entries[i].index, expected[i].index) << mask << " " << n << " " << i;
            }
        }
    }
}

}  // namespace
