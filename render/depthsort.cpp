// The depth sort of the solid view: a stable least-significant-digit radix sort of the
// {key, triangle} entries, descending by key.
#include "render/depthsort.h"

#include <algorithm>
#include <cstring>

#include "scene/scene.h"

namespace {

// The entries as depth words, and the sort's scratch.
uint64_t packed[MAXPOLYS];
uint64_t packed_scratch[MAXPOLYS];

constexpr int DIGIT_BITS[3] = {11, 11, 10};   // the upper 32 bits, low digit first
constexpr int DIGIT_SHIFT[3] = {32, 43, 54};
constexpr uint32_t BUCKETS = 2048;

// Below this many entries an insertion sort beats clearing the radix counters.
constexpr uint32_t SMALL_SORT = 48;

// Ascending words (descending keys), stable: an entry moves only past strictly greater
// turned keys.
void insertion_sort(uint64_t* words, uint32_t count) {
    for (uint32_t n = 1; n < count; n++) {
        const uint64_t word = words[n];
        const uint32_t key = uint32_t(word >> 32);
        uint32_t m = n;
        while (m > 0 && uint32_t(words[m - 1] >> 32) > key) {
            words[m] = words[m - 1];
            m--;
        }
        words[m] = word;
    }
}

}  // namespace

// Ascending by the words' upper 32 bits, stably: by insertion when they are few, else a
// least-significant-digit radix sort with one counting pass for all three digits, skipping a
// digit every word shares.
void sort_depth_words(uint64_t* words, uint64_t* scratch, uint32_t count) {
    if (count < SMALL_SORT) {
        insertion_sort(words, count);
        return;
    }
    // Each thread's own counters, off its stack (24 KiB; a web page's workers have small
    // stacks).
    thread_local uint32_t counts[3][BUCKETS];
    std::memset(counts, 0, sizeof counts);
    for (uint32_t n = 0; n < count; n++) {
        const uint64_t word = words[n];
        for (int d = 0; d < 3; d++) counts[d][(word >> DIGIT_SHIFT[d]) & ((1u << DIGIT_BITS[d]) - 1)]++;
    }
    uint64_t* from = words;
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
        std::swap(from, to);
    }
    if (from != words) std::memcpy(words, from, count * sizeof(uint64_t));
}

void sort_depths(int32_t* entries, uint32_t count) {
    if (count > uint32_t(MAXPOLYS)) count = uint32_t(MAXPOLYS);
    for (uint32_t n = 0; n < count; n++) packed[n] = depth_word(entries[2 * n], uint32_t(entries[2 * n + 1]));
    sort_depth_words(packed, packed_scratch, count);
    for (uint32_t n = 0; n < count; n++) {
        entries[2 * n] = depth_word_key(packed[n]);
        entries[2 * n + 1] = int32_t(depth_word_triangle(packed[n]));
    }
}
