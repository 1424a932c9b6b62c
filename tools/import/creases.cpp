// Crease splits (see pipeline.h): vertices split along edges sharper than the crease angle.
#include "tools/import/pipeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tools/import/mesh_geometry.h"

using namespace mesh_geometry;

size_t crease_split(IntMesh& mesh, double crease_deg) {
    if (crease_deg >= 180) return 0;
    const size_t count = mesh.triangle_count();
    const double smooth_cos = std::cos(crease_deg * M_PI / 180);
    // Corners (3t + k) joined across smooth edges share a vertex in the end.
    std::vector<uint32_t> parent(3 * count);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](uint32_t c) {
        while (parent[c] != c) c = parent[c] = parent[parent[c]];
        return c;
    };
    auto join = [&](uint32_t a, uint32_t b) {
        a = find(a), b = find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    };
    std::vector<Vec> normals(count);
    for (size_t t = 0; t < count; t++) normals[t] = face_normal(mesh, t);
    std::vector<Side> sides = sorted_sides(mesh);
    for_each_edge(sides, [&](size_t first, size_t n) {
        if (n != 2) return;
        const Side& s = sides[first];
        const Side& o = sides[first + 1];
        if (normal_cos(normals[s.tri], normals[o.tri]) < smooth_cos) return;
        // The corner of each triangle at each end of the edge.
        auto corner_at = [&](const Side& side, uint32_t v) {
            for (uint32_t k = 0; k < 3; k++)
                if (mesh.triangles[3 * side.tri + k] == v) return 3 * side.tri + k;
            return 3 * side.tri;
        };
        join(corner_at(s, s.lo), corner_at(o, s.lo));
        join(corner_at(s, s.hi), corner_at(o, s.hi));
    });
    // Each group of corners gets a vertex: the first group at a vertex keeps the vertex's
    // number, each further one a new vertex at the same place.
    const size_t before = mesh.vertex_count();
    std::vector<uint32_t> group_vertex(3 * count, UINT32_MAX);
    std::vector<bool> taken(before, false);
    for (uint32_t c = 0; c < 3 * count; c++) {
        uint32_t root = find(c);
        uint32_t v = mesh.triangles[c];
        if (group_vertex[root] == UINT32_MAX) {
            if (!taken[v]) {
                taken[v] = true;
                group_vertex[root] = v;
            } else {
                group_vertex[root] = uint32_t(mesh.vertex_count());
                mesh.xyz.insert(mesh.xyz.end(), &mesh.xyz[3 * size_t(v)], &mesh.xyz[3 * size_t(v)] + 3);
            }
        }
        mesh.triangles[c] = group_vertex[root];
    }
    return mesh.vertex_count() - before;
}
