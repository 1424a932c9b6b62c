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
