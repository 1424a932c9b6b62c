// Geometry shared by the import's steps (pipeline.h): normals on the integer grid, triangle
// sides sorted by edge, and dropping triangles and unused vertices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tools/import/pipeline.h"

namespace mesh_geometry {

struct Vec {
    double x, y, z;
};
inline Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double length(Vec a) { return std::sqrt(dot(a, a)); }

inline Vec position(const IntMesh& m, uint32_t v) {
    return {double(m.xyz[3 * v]), double(m.xyz[3 * v + 1]), double(m.xyz[3 * v + 2])};
}

// The face normal (P1 - P0) x (P2 - P0), exact for the integer grid's coordinates.
inline Vec face_normal(const IntMesh& m, uint32_t a, uint32_t b, uint32_t c) {
    Vec p0 = position(m, a);
    return cross(sub(position(m, b), p0), sub(position(m, c), p0));
}
inline Vec face_normal(const IntMesh& m, size_t t) {
    return face_normal(m, m.triangles[3 * t], m.triangles[3 * t + 1], m.triangles[3 * t + 2]);
}

// The cosine of the angle between two normals (1 when either has no length).
inline double normal_cos(Vec n1, Vec n2) {
    double l = length(n1) * length(n2);
    return l > 0 ? dot(n1, n2) / l : 1.0;
}

// One side of a triangle: the edge from corner k to corner k + 1 of triangle `tri`, keyed by
// its two vertices in increasing order so that the triangles sharing an edge sort together.
struct Side {
    uint32_t lo, hi;
    uint32_t tri;
    uint8_t corner;
    bool forward;   // the triangle runs from lo to hi along it
};

inline std::vector<Side> sorted_sides(const IntMesh& m) {
    std::vector<Side> sides;
    sides.reserve(m.triangles.size());
    for (size_t t = 0; t < m.triangle_count(); t++) {
        for (uint8_t k = 0; k < 3; k++) {
            uint32_t u = m.triangles[3 * t + k], v = m.triangles[3 * t + (k + 1) % 3];
            sides.push_back({std::min(u, v), std::max(u, v), uint32_t(t), k, u < v});
        }
    }
    std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
        return std::tie(a.lo, a.hi, a.tri, a.corner) < std::tie(b.lo, b.hi, b.tri, b.corner);
    });
    return sides;
}

// Calls f(first, count) for each run of sides over one edge.
template <class F>
void for_each_edge(const std::vector<Side>& sides, F f) {
    for (size_t i = 0; i < sides.size();) {
        size_t j = i + 1;
        while (j < sides.size() && sides[j].lo == sides[i].lo && sides[j].hi == sides[i].hi) j++;
        f(i, j - i);
        i = j;
    }
}

// Turns triangle t round (its normal flips).
inline void turn(IntMesh& m, size_t t) { std::swap(m.triangles[3 * t + 1], m.triangles[3 * t + 2]); }

// Drops vertices that no triangle uses, renumbering the rest in order. Returns how many went.
inline size_t drop_unused(IntMesh& m) {
    const size_t n = m.vertex_count();
    std::vector<uint32_t> remap(n, UINT32_MAX);
    for (uint32_t v : m.triangles) remap[v] = 0;
    uint32_t next = 0;
    for (size_t v = 0; v < n; v++) {
        if (remap[v] == UINT32_MAX) continue;
        remap[v] = next;
        if (next != v) std::copy_n(&m.xyz[3 * v], 3, &m.xyz[3 * size_t(next)]);
        next++;
    }
    m.xyz.resize(3 * size_t(next));
    for (uint32_t& v : m.triangles) v = remap[v];
    return n - next;
}

// Keeps the triangles for which keep[t] is true, with their colours.
inline void keep_triangles(IntMesh& m, const std::vector<bool>& keep) {
    size_t out = 0;
    for (size_t t = 0; t < m.triangle_count(); t++) {
        if (!keep[t]) continue;
        std::copy_n(&m.triangles[3 * t], 3, &m.triangles[3 * out]);
        if (!m.colour_of.empty()) m.colour_of[out] = m.colour_of[t];
        out++;
    }
    m.triangles.resize(3 * out);
    if (!m.colour_of.empty()) m.colour_of.resize(out);
}

}  // namespace mesh_geometry
