// The depth sort of the solid view: a stable least-significant-digit radix sort of the
// {key, triangle} entries, descending by key.
#include "render/depthsort.h"

#include <cstring>

#include "scene/scene.h"

namespace {

// Each entry as one 64-bit word: the key turned so that ascending order is descending key
// (signed keys included) in the upper half, the triangle number in the lower.
uint64_t packed[MAXPOLYS];
uint64_t scratch[MAXPOLYS];

constexpr int DIGIT_BITS[3] = {11, 11, 10};   // the upper 32 bits, low digit first
constexpr int DIGIT_SHIFT[3] = {32, 43, 54};
constexpr uint32_t BUCKETS = 2048;

// Below this many entries an insertion sort beats clearing the radix counters.
constexpr uint32_t SMALL_SORT = 48;

inline uint64_t pack(int32_t key, int32_t triangle) {
    // Descending signed order of key = ascending unsigned order of key ^ 0x7FFFFFFF.
    const uint32_t turned = uint32_t(key) ^ 0x7FFFFFFFu;
    return (uint64_t(turned) << 32) | uint32_t(triangle);
}

inline int32_t key_of(uint64_t word) { return int32_t(uint32_t(word >> 32) ^ 0x7FFFFFFFu); }

}  // namespace

void sort_depths(int32_t* entries, uint32_t count) {
    if (count > uint32_t(MAXPOLYS)) count = uint32_t(MAXPOLYS);
    for (uint32_t n = 0; n < count; n++) packed[n] = pack(entries[2 * n], entries[2 * n + 1]);

    if (count < SMALL_SORT) {
        // Comparing keys only, and moving an entry past strictly greater ones: stable.
        for (uint32_t n = 1; n < count; n++) {
            const uint64_t word = packed[n];
            const uint32_t key = uint32_t(word >> 32);
            uint32_t m = n;
            while (m > 0 && uint32_t(packed[m - 1] >> 32) > key) {
                packed[m] = packed[m - 1];
                m--;
            }
            packed[m] = word;
        }
    } else {
        // One counting pass for all three digits; a digit every entry shares is skipped.
        static uint32_t counts[3][BUCKETS];
        std::memset(counts, 0, sizeof counts);
        for (uint32_t n = 0; n < count; n++) {
            const uint64_t word = packed[n];
            for (int d = 0; d < 3; d++) counts[d][(word >> DIGIT_SHIFT[d]) & ((1u << DIGIT_BITS[d]) - 1)]++;
        }
        uint64_t* from = packed;
        uint64_t* to = scratch;
        for (int d = 0; d < 3; d++) {
            const uint32_t mask = (1u << DIGIT_BITS[d]) - 1;
            uint32_t* c = counts[d];
            if (c[(from[0] >> DIGIT_SHIFT[d]) & mask] == count) continue;
            uint32_t start = 0;
            for (uint32_t b = 0; b <= mask; b++) {
                const uint32_t here = c[b];
                c[b] = start;
                start += here;
            }
            for (uint32_t n = 0; n < count; n++) {
                const uint64_t word = from[n];
                to[c[(word >> DIGIT_SHIFT[d]) & mask]++] = word;
            }
            uint64_t* t = from;
            from = to;
            to = t;
        }
        if (from != packed) std::memcpy(packed, from, count * sizeof(uint64_t));
    }

    for (uint32_t n = 0; n < count; n++) {
        entries[2 * n] = key_of(packed[n]);
        entries[2 * n + 1] = int32_t(uint32_t(packed[n]));
    }
}
