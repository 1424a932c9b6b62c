// Welding and cleaning (see pipeline.h): one vertex per position, then no degenerate,
// duplicate or two-sided triangles and no unused vertices.
#include "tools/import/pipeline.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "tools/import/mesh_geometry.h"

using namespace mesh_geometry;

size_t weld(IntMesh& mesh) {
    const size_t n = mesh.vertex_count();
    // Each position gets the number of the first vertex there that a triangle names, in the
    // order the triangles name them; vertices no triangle names go.
    struct PositionHash {
        size_t operator()(const std::array<int32_t, 3>& p) const {
            uint64_t h = uint32_t(p[0]);
            h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(p[1]);
            h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(p[2]);
            return size_t(h ^ (h >> 29));
        }
    };
    std::unordered_map<std::array<int32_t, 3>, uint32_t, PositionHash> number_at;
    number_at.reserve(n);
    std::vector<uint32_t> remap(n, UINT32_MAX);
    std::vector<int32_t> xyz;
    xyz.reserve(mesh.xyz.size());
    for (uint32_t& v : mesh.triangles) {
        if (remap[v] == UINT32_MAX) {
            std::array<int32_t, 3> p{mesh.xyz[3 * size_t(v)], mesh.xyz[3 * size_t(v) + 1], mesh.xyz[3 * size_t(v) + 2]};
            auto [at, added] = number_at.try_emplace(p, uint32_t(xyz.size() / 3));
            if (added) xyz.insert(xyz.end(), p.begin(), p.end());
            remap[v] = at->second;
        }
        v = remap[v];
    }
    mesh.xyz = std::move(xyz);
    return mesh.vertex_count();
}

void clean(IntMesh& mesh, ImportStats& stats) {
    const size_t count = mesh.triangle_count();
    std::vector<bool> keep(count, true);
    // Each triangle's corners rotated so that the smallest comes first; the parity tells the
    // order of the other two, so that a reversed copy shares the key but not the parity.
    struct Key {
        uint32_t a, b, c;
        bool reversed;
        uint32_t tri;
    };
    std::vector<Key> keys;
    keys.reserve(count);
    for (size_t t = 0; t < count; t++) {
        uint32_t p = mesh.triangles[3 * t], q = mesh.triangles[3 * t + 1], r = mesh.triangles[3 * t + 2];
        Vec n = face_normal(mesh, p, q, r);
        if (p == q || q == r || p == r || (n.x == 0 && n.y == 0 && n.z == 0)) {
            keep[t] = false;
            stats.degenerate++;
            continue;
        }
        while (p > q || p > r) std::tie(p, q, r) = std::make_tuple(q, r, p);
        keys.push_back({p, std::min(q, r), std::max(q, r), q > r, uint32_t(t)});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        return std::tie(x.a, x.b, x.c, x.tri) < std::tie(y.a, y.b, y.c, y.tri);
    });
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        bool sheet = false;
        while (j < keys.size() && keys[j].a == keys[i].a && keys[j].b == keys[i].b && keys[j].c == keys[i].c) {
            keep[keys[j].tri] = false;   // the first of the group stays
            if (keys[j].reversed != keys[i].reversed) {
                stats.sheets++;
                sheet = true;
            } else {
                stats.duplicates++;
            }
            j++;
        }
        (void)sheet;
        i = j;
    }
    keep_triangles(mesh, keep);
    stats.unused_vertices += drop_unused(mesh);
}
