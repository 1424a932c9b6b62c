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

// The same sort by every worker of a job (render/workers.h) at once: each calls it with its
// index, after all entries are in place, and on return (every worker returns together) the
// entries are in sort_depths' order. Uses workers_sync; allocates nothing.
void sort_depths_shared(uint32_t worker, uint32_t workers, int32_t* entries, uint32_t count);

// sort_depths_shared in two steps, for a job that has the entries' shares at hand as it writes
// them. First every worker counts its share, entries [from, to) (the shares in worker order
// cover the entries); then, after a workers_sync, every worker calls sort_shared_place with the
// same share, which sorts with one workers_sync of its own and returns a range of positions,
// [sorted_from, sorted_to): the ranges in worker order cover the entries, and on return the
// entries of a worker's own range are final (those of the others' ranges only after a further
// workers_sync).
void sort_shared_count(uint32_t worker, const int32_t* entries, uint32_t from, uint32_t to);
void sort_shared_place(uint32_t worker, uint32_t workers, int32_t* entries, uint32_t count, uint32_t from,
                       uint32_t to, uint32_t& sorted_from, uint32_t& sorted_to);
