// The solid view's depth sort: the surviving triangles' {key, triangle number} entries
// farthest first, in place of qsort with sort_function.
#pragma once

#include <cstdint>

// Sorts `count` entries of two int32 each ({depth key, triangle number}, as drawpolys appends
// them to poly_Zdepth) by descending key. Equal keys keep their input order, which is the
// order glibc's qsort (a stable merge sort) leaves them in with sort_function; drawpolys
// appends in ascending triangle number, so ties come out lowest triangle number first. At
// most MAXPOLYS entries; allocates nothing.
void sort_depths(int32_t* entries, uint32_t count);

// An entry as one 64-bit word whose ascending order is the sort's: the key turned so that
// ascending is descending key (signed keys included) in the upper half, the triangle number in
// the lower.
inline uint64_t depth_word(int32_t key, uint32_t triangle) {
    return uint64_t(uint32_t(key) ^ 0x7FFFFFFFu) << 32 | triangle;
}
inline int32_t depth_word_key(uint64_t word) { return int32_t(uint32_t(word >> 32) ^ 0x7FFFFFFFu); }
inline uint32_t depth_word_triangle(uint64_t word) { return uint32_t(word); }

// sort_depths on words: sorts words[0..count) by their keys, equal keys in input order, using
// scratch[0..count). Words of any subset of the entries, in input order, come out in the order
// sort_depths gives those entries: what a band of the frame drawn by several workers draws by
// (solid.cpp). Keeps no state: workers may sort words of their own at the same time.
void sort_depth_words(uint64_t* words, uint64_t* scratch, uint32_t count);
