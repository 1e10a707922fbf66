// Sorting many (key, index) entries by key: a byte-wise radix sort that skips the bytes every key shares
// (pair keys of small serials leave most bytes zero), a few passes over the entries instead of a comparison
// sort's log n. Stable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

struct KeyedIndex {
    uint64_t key;
    uint32_t index;
};

inline void SortByKey(std::vector<KeyedIndex>& entries, std::vector<KeyedIndex>& scratch) {
    const size_t n = entries.size();
    if (n < 2) return;
    scratch.resize(n);
    std::vector<KeyedIndex>* from = &entries;
    std::vector<KeyedIndex>* to = &scratch;
    for (unsigned shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256> count{};
        for (const KeyedIndex& e : *from) ++count[(e.key >> shift) & 0xFFu];
        if (count[((*from)[0].key >> shift) & 0xFFu] == n) continue;  // every key has this byte
        size_t at = 0;
        for (size_t& c : count) {
            const size_t here = c;
            c = at;
            at += here;
        }
        for (const KeyedIndex& e : *from) (*to)[count[(e.key >> shift) & 0xFFu]++] = e;
        std::swap(from, to);
    }
    if (from != &entries) entries.swap(scratch);
}

}  // namespace engine::physics_detail
