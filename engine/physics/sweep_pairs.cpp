// Sweep and prune along x, with the order kept between calls.
#include "engine/physics/sweep_pairs.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace engine::physics_detail {

namespace {

// Empty boxes sort last and never join the sweep.
float KeyOf(const SweepBox& b) {
    return b.min[0] <= b.max[0] ? b.min[0] : std::numeric_limits<float>::infinity();
}

}  // namespace

void SweepPairs::Sort(const std::vector<SweepBox>& boxes) {
    const size_t n = boxes.size();
    const auto byKey = [&](uint32_t a, uint32_t b) {
        const float ka = KeyOf(boxes[a]);
        const float kb = KeyOf(boxes[b]);
        return ka < kb || (ka == kb && a < b);
    };
    if (order_.size() != n) {
        order_.resize(n);
        std::iota(order_.begin(), order_.end(), 0u);
        std::sort(order_.begin(), order_.end(), byKey);
        return;
    }
    // Insertion sort from the last order; a set that moved a lot (a scene change) falls back to a full sort.
    const size_t budget = 8 * n + 64;
    size_t moves = 0;
    for (size_t i = 1; i < n; ++i) {
        const uint32_t v = order_[i];
        size_t j = i;
        while (j > 0 && byKey(v, order_[j - 1])) {
            order_[j] = order_[j - 1];
            --j;
            if (++moves > budget) {
                order_[j] = v;
                std::sort(order_.begin(), order_.end(), byKey);
                return;
            }
        }
        order_[j] = v;
    }
}

void SweepPairs::Find(const std::vector<SweepBox>& boxes, std::vector<std::pair<uint32_t, uint32_t>>& out) {
    Sort(boxes);
    // Plain arrays with counts of our own: the lists and the output are touched for every box, and vector
    // bookkeeping at that rate costs more than the tests.
    const size_t n = boxes.size();
    std::array<size_t, kGroups> counts{};
    for (auto& list : active_)
        if (list.size() < n) list.resize(n);
    out.resize(std::max(out.capacity(), n));
    size_t found = 0;
    size_t visited = 0;
    for (const uint32_t i : order_) {
        const SweepBox& b = boxes[i];
        if (!(b.min[0] <= b.max[0])) break;  // the empty boxes are all that is left
        const uint8_t meets = meets_[b.group];
        for (uint32_t g = 0; g < static_cast<uint32_t>(kGroups); ++g) {
            if (!((meets >> g) & 1u)) continue;
            Active* list = active_[g].data();
            const size_t count = counts[g];
            // Room for every box in the list to pair, so the scan writes without a branch on each test
            // (whether two boxes meet in y and z is a coin toss the processor cannot predict).
            if (out.size() < found + count) out.resize(2 * (found + count));
            std::pair<uint32_t, uint32_t>* at = out.data();
            for (size_t k = 0; k < count; ++k) {
                const Active& o = list[k];
                at[found] = {o.index, i};
                found +=
                    static_cast<size_t>((o.maxX >= b.min[0]) & (o.minY <= b.max[1]) & (o.maxY >= b.min[1]) &
                                        (o.minZ <= b.max[2]) & (o.maxZ >= b.min[2]));
            }
            // Boxes that ended before this one starts end before every later one too: dropped now and then
            // rather than copied out of the way on every scan.
            if ((visited & 3) == 0) {
                size_t kept = 0;
                for (size_t k = 0; k < count; ++k)
                    if (list[k].maxX >= b.min[0]) list[kept++] = list[k];
                counts[g] = kept;
            }
        }
        ++visited;
        active_[b.group][counts[b.group]++] = {b.max[0], b.min[1], b.max[1], b.min[2], b.max[2], i};
    }
    out.resize(found);
}

}  // namespace engine::physics_detail
