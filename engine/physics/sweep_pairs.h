// Overlapping pairs among many boxes, by sorting them along x and sweeping: the order is kept from one call
// to the next, so boxes that moved a little since cost an almost sorted pass instead of a tree search each.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_detail {

struct SweepBox {
    float min[3];
    float max[3];
    uint32_t group;  // below SweepPairs::kGroups; a box with min > max (or NaN) takes no part
};

class SweepPairs {
  public:
    static constexpr int kGroups = 4;

    // Bit h of meets[g]: boxes of groups g and h are paired. Keep it symmetric.
    explicit SweepPairs(std::array<uint8_t, kGroups> meets) : meets_(meets) {}

    // The boxes are the same boxes as in the last call, at their same indices, or a fresh set.
    void Forget() { order_.clear(); }

    // Every pair of overlapping boxes (faces touching count) whose groups meet, as (earlier in x, later)
    // indices, in sweep order.
    void Find(const std::vector<SweepBox>& boxes, std::vector<std::pair<uint32_t, uint32_t>>& out);

  private:
    void Sort(const std::vector<SweepBox>& boxes);

    std::array<uint8_t, kGroups> meets_;
    std::vector<uint32_t> order_;  // indices by min x
    // A box in the sweep, with what later boxes test against it at hand.
    struct Active {
        float maxX, minY, maxY, minZ, maxZ;
        uint32_t index;
    };
    std::array<std::vector<Active>, kGroups> active_;
};

}  // namespace engine::physics_detail
