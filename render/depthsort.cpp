// The depth sort of the solid view: a stable least-significant-digit radix sort of the
// {key, triangle} entries, descending by key.
#include "render/depthsort.h"

#include <algorithm>
#include <cstring>

#include "render/render.h"
#include "render/workers.h"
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

// Ascending packed words (descending keys), stable: an entry moves only past strictly greater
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

void sort_depths(int32_t* entries, uint32_t count) {
    if (count > uint32_t(MAXPOLYS)) count = uint32_t(MAXPOLYS);
    for (uint32_t n = 0; n < count; n++) packed[n] = pack(entries[2 * n], entries[2 * n + 1]);

    if (count < SMALL_SORT) {
        insertion_sort(packed, count);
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

// ---- The same sort shared among workers ------------------------------------------------------
//
// A stable bucket sort: the keys' range is split into BUCKETS_SHARED equal parts, farthest
// first; each worker counts the buckets of its share of the entries, places its entries into
// the buckets after those of the workers before it (so every bucket holds its entries in input
// order), and then every worker sorts whole buckets of its own, stably. Equal keys fall into
// one bucket and keep their input order there: the order is sort_depths' exactly.

namespace {

constexpr uint32_t BUCKETS_SHARED = 256;
// Below this many entries one worker sorts them all with sort_depths.
constexpr uint32_t SHARED_SORT_MIN = 4096;
// Buckets up to this size are sorted by insertion, larger ones by merging runs of it.
constexpr uint32_t RUN = 32;

// The buckets split the keys' range of the previous sort (the picture, and so its depths,
// moves little from one frame to the next), so that the entries can be counted while they are
// gathered, before anyone knows this frame's range. A key beyond that range goes to the first
// or last bucket: a nearer key never has an earlier bucket, so equal keys share a bucket
// and farther keys come no later, and the order stays sort_depths' whatever the range; the
// range only decides how evenly the buckets share the work.
struct SharedSort {
    int32_t range_low = INT32_MIN, range_high = INT32_MAX;   // the buckets' keys
    int32_t low[WORKERS_MAX], high[WORKERS_MAX];    // each share's smallest and largest key
    alignas(64) uint32_t counts[WORKERS_MAX][BUCKETS_SHARED];   // each share's entries per bucket
};
SharedSort shared;

// Bucket of a key: 0 for range_high and above (the farthest first), BUCKETS_SHARED - 1 for
// range_low and below; the span fits 33 bits, its product with the bucket count 64.
inline uint32_t bucket(int32_t key) {
    if (key >= shared.range_high) return 0;
    if (key <= shared.range_low) return BUCKETS_SHARED - 1;
    const uint64_t span = uint64_t(int64_t(shared.range_high) - shared.range_low) + 1;
    return uint32_t(uint64_t(int64_t(shared.range_high) - key) * BUCKETS_SHARED / span);
}
uint64_t merge_scratch[MAXPOLYS];

// Stable merge sort of words[0..count) using scratch[0..count): runs of RUN by insertion,
// then merges that take from the left run on equal keys. Leaves the result in words.
void merge_sort(uint64_t* words, uint64_t* scratch, uint32_t count) {
    for (uint32_t at = 0; at < count; at += RUN) insertion_sort(words + at, std::min(RUN, count - at));
    uint64_t* from = words;
    uint64_t* to = scratch;
    for (uint32_t width = RUN; width < count; width *= 2) {
        for (uint32_t at = 0; at < count; at += 2 * width) {
            const uint32_t mid = std::min(at + width, count), end = std::min(at + 2 * width, count);
            uint32_t i = at, j = mid, k = at;
            while (i < mid && j < end) {
                to[k++] = uint32_t(from[j] >> 32) < uint32_t(from[i] >> 32) ? from[j++] : from[i++];
            }
            while (i < mid) to[k++] = from[i++];
            while (j < end) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != words) std::memcpy(words, from, count * sizeof(uint64_t));
}

}  // namespace

void sort_shared_count(uint32_t w, const int32_t* entries, uint32_t from, uint32_t to) {
    int32_t low = INT32_MAX, high = INT32_MIN;
    uint32_t* mine = shared.counts[w];
    std::memset(mine, 0, sizeof shared.counts[w]);
    for (uint32_t n = from; n < to; n++) {
        const int32_t key = entries[2 * n];
        low = std::min(low, key);
        high = std::max(high, key);
        mine[bucket(key)]++;
    }
    shared.low[w] = low;
    shared.high[w] = high;
}

void sort_shared_place(uint32_t w, uint32_t workers, int32_t* entries, uint32_t count, uint32_t from,
                       uint32_t to, uint32_t& sorted_from, uint32_t& sorted_to) {
    if (count > uint32_t(MAXPOLYS)) count = uint32_t(MAXPOLYS);
    // The next sort's buckets split this one's range; written once every worker is past its
    // last use of the buckets (the meeting point below), read after the job.
    auto note_range = [&] {
        if (w != 0) return;
        int32_t low = INT32_MAX, high = INT32_MIN;
        for (uint32_t i = 0; i < workers; i++) {
            low = std::min(low, shared.low[i]);
            high = std::max(high, shared.high[i]);
        }
        if (low <= high) {
            shared.range_low = low;
            shared.range_high = high;
        }
    };
    if (count < SHARED_SORT_MIN) {
        if (w == 0) sort_depths(entries, count);
        workers_sync();
        note_range();
        worker_range(w, workers, count, sorted_from, sorted_to);
        return;
    }

    // Where each bucket starts, and where this share's part of it starts: after the parts of
    // the shares before it.
    uint32_t base[BUCKETS_SHARED + 1], place[BUCKETS_SHARED];
    uint32_t running = 0;
    for (uint32_t b = 0; b < BUCKETS_SHARED; b++) {
        uint32_t before = 0, total = 0;
        for (uint32_t i = 0; i < workers; i++) {
            const uint32_t c = shared.counts[i][b];
            if (i < w) before += c;
            total += c;
        }
        base[b] = running;
        place[b] = running + before;
        running += total;
    }
    base[BUCKETS_SHARED] = running;
    for (uint32_t n = from; n < to; n++) {
        packed[place[bucket(entries[2 * n])]++] = pack(entries[2 * n], entries[2 * n + 1]);
    }
    workers_sync();
    note_range();

    // This worker's buckets: those that start within its share of the positions. Together
    // they hold the positions from the first bucket start at or after the share's first
    // position up to the first at or after the next share's.
    uint32_t share_from, share_to;
    worker_range(w, workers, count, share_from, share_to);
    sorted_from = *std::lower_bound(base, base + BUCKETS_SHARED + 1, share_from);
    sorted_to = *std::lower_bound(base, base + BUCKETS_SHARED + 1, share_to);
    for (uint32_t b = 0; b < BUCKETS_SHARED; b++) {
        const uint32_t start = base[b], size = base[b + 1] - base[b];
        if (start < share_from || start >= share_to || size == 0) continue;
        if (size <= RUN) {
            insertion_sort(packed + start, size);
        } else {
            merge_sort(packed + start, merge_scratch + start, size);
        }
        for (uint32_t n = start; n < start + size; n++) {
            entries[2 * n] = key_of(packed[n]);
            entries[2 * n + 1] = int32_t(uint32_t(packed[n]));
        }
    }
}

void sort_depths_shared(uint32_t w, uint32_t workers, int32_t* entries, uint32_t count) {
    if (count > uint32_t(MAXPOLYS)) count = uint32_t(MAXPOLYS);
    uint32_t from, to;
    worker_range(w, workers, count, from, to);
    sort_shared_count(w, entries, from, to);
    workers_sync();
    uint32_t sorted_from, sorted_to;
    sort_shared_place(w, workers, entries, count, from, to, sorted_from, sorted_to);
    workers_sync();
}
