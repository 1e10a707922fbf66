// Sorting many (key, index) entries by key: a radix sort over 11-bit digits that skips the digits every key
// shares (pair keys of small serials leave most of them alike), two or three passes over the entries instead
// of a comparison sort's log n. Stable.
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
    // Bits set in some key but not in all: only digits holding one of those need a pass.
    uint64_t any = 0, all = ~uint64_t{0};
    for (const KeyedIndex& e : entries) {
        any |= e.key;
        all &= e.key;
    }
    const uint64_t varying = any ^ all;
    if (varying == 0) return;
    constexpr unsigned kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    scratch.resize(n);
    std::vector<KeyedIndex>* from = &entries;
    std::vector<KeyedIndex>* to = &scratch;
    std::array<uint32_t, kBuckets> count;
    for (unsigned shift = 0; shift < 64; shift += kDigitBits) {
        if (((varying >> shift) & (kBuckets - 1)) == 0) continue;
        count.fill(0);
        for (const KeyedIndex& e : *from) ++count[(e.key >> shift) & (kBuckets - 1)];
        uint32_t at = 0;
        for (uint32_t& c : count) {
            const uint32_t here = c;
            c = at;
            at += here;
        }
        for (const KeyedIndex& e : *from) (*to)[count[(e.key >> shift) & (kBuckets - 1)]++] = e;
        std::swap(from, to);
    }
    if (from != &entries) entries.swap(scratch);
}

}  // namespace engine::physics_detail
