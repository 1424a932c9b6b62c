// The depth sort against the rule it replaces: descending keys as sort_function orders them,
// equal keys in their input order (the order qsort's stable merge sort gives).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "render/depthsort.h"
#include "render/render.h"
#include "scene/scene.h"

namespace {

struct Entry {
    int32_t key, triangle;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> expected_order(std::vector<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return sort_function(&a, &b) < 0; });
    return entries;
}

std::vector<Entry> sorted(std::vector<Entry> entries) {
    sort_depths(reinterpret_cast<int32_t*>(entries.data()), uint32_t(entries.size()));
    return entries;
}

// Sizes either side of the switch from the insertion sort to the radix sort, and the store's
// capacity; key ranges from all equal to the whole int32 range (negative keys included), so
// that ties are everywhere, nowhere, or in one digit only.
TEST(DepthSort, OrdersLikeAStableSortWithSortFunction) {
    std::mt19937 random(7);
    const uint32_t sizes[] = {0, 1, 2, 3, 47, 48, 49, 500, 7500, uint32_t(MAXPOLYS)};
    const int64_t ranges[][2] = {
        {5, 5}, {0, 3}, {0, 2047}, {1 << 20, (1 << 20) + 40}, {0, 1358954496},
        {INT32_MIN, INT32_MAX}, {-100, 100},
    };
    for (uint32_t size : sizes) {
        for (const auto& range : ranges) {
            std::uniform_int_distribution<int64_t> key(range[0], range[1]);
            std::vector<Entry> entries(size);
            for (uint32_t n = 0; n < size; n++) entries[n] = {int32_t(key(random)), int32_t(n)};
            ASSERT_EQ(sorted(entries), expected_order(entries))
                << size << " entries, keys " << range[0] << ".." << range[1];
        }
    }
}

// Already sorted either way, and keys that differ only in their highest digit.
TEST(DepthSort, OrderedAndHighDigitInputs) {
    std::vector<Entry> ascending, descending, high;
    for (int32_t n = 0; n < 3000; n++) {
        ascending.push_back({n, n});
        descending.push_back({3000 - n, n});
        high.push_back({(n % 3) << 29, n});
    }
    for (const auto* entries : {&ascending, &descending, &high}) {
        EXPECT_EQ(sorted(*entries), expected_order(*entries));
    }
}

// A band of the frame sorts the words of its own triangles only: any subset of the entries, in
// input order, comes out in the order the whole sort gives it. Subsets of every size either
// side of the switch to the radix sort, with ties everywhere and nowhere.
TEST(DepthSort, ASubsetSortedAloneKeepsTheWholeSortsOrder) {
    std::mt19937 random(11);
    const int64_t ranges[][2] = {{9, 9}, {0, 40}, {1000, 1000 + (1 << 20)}, {INT32_MIN, INT32_MAX}};
    for (const auto& range : ranges) {
        std::uniform_int_distribution<int64_t> key(range[0], range[1]);
        std::vector<Entry> entries(7500);
        for (uint32_t n = 0; n < entries.size(); n++) entries[n] = {int32_t(key(random)), int32_t(n)};
        const std::vector<Entry> whole = expected_order(entries);
        for (uint32_t every : {1u, 3u, 160u, 1000u}) {
            std::vector<uint64_t> words, scratch;
            for (const Entry& e : entries) {
                if (uint32_t(e.triangle) % every == 0) words.push_back(depth_word(e.key, uint32_t(e.triangle)));
            }
            scratch.resize(words.size());
            sort_depth_words(words.data(), scratch.data(), uint32_t(words.size()));
            std::vector<Entry> got, want;
            for (uint64_t w : words) got.push_back({depth_word_key(w), int32_t(depth_word_triangle(w))});
            for (const Entry& e : whole) {
                if (uint32_t(e.triangle) % every == 0) want.push_back(e);
            }
            ASSERT_EQ(got, want) << "every " << every << "th entry, keys " << range[0] << ".." << range[1];
        }
    }
}

}  // namespace
