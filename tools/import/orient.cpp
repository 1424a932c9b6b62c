// Orienting (see pipeline.h): one winding for neighbouring triangles, closed parts turned
// outward.
#include "tools/import/pipeline.h"

#include <array>

#include "tools/import/mesh_geometry.h"

using namespace mesh_geometry;

void orient(IntMesh& mesh, ImportStats& stats) {
    const size_t count = mesh.triangle_count();
    if (count == 0) return;
    std::vector<Side> sides = sorted_sides(mesh);
    // Neighbours across edges shared by exactly two triangles; an edge of one triangle, or of
    // three or more, leaves its part open.
    struct Link {
        uint32_t other;
        bool same_direction;   // both run the edge the same way: one of them is turned
    };
    std::vector<std::array<Link, 3>> links(count);
    std::vector<uint8_t> link_count(count, 0);
    std::vector<bool> open_side(count, false);
    for_each_edge(sides, [&](size_t first, size_t n) {
        if (n != 2) {
            for (size_t i = first; i < first + n; i++) open_side[sides[i].tri] = true;
            return;
        }
        const Side& s = sides[first];
        const Side& o = sides[first + 1];
        bool same = s.forward == o.forward;
        links[s.tri][link_count[s.tri]++] = {o.tri, same};
        links[o.tri][link_count[o.tri]++] = {s.tri, same};
    });

    std::vector<int8_t> turned(count, -1);   // -1: not reached yet
    std::vector<uint32_t> part, queue;
    for (size_t start = 0; start < count; start++) {
        if (turned[start] >= 0) continue;
        part.clear();
        queue.assign(1, uint32_t(start));
        turned[start] = 0;
        bool closed = true;
        while (!queue.empty()) {
            uint32_t t = queue.back();
            queue.pop_back();
            part.push_back(t);
            closed = closed && !open_side[t];
            for (uint8_t i = 0; i < link_count[t]; i++) {
                const Link& l = links[t][i];
                if (turned[l.other] >= 0) continue;   // a conflict here means no consistent winding
                turned[l.other] = int8_t(turned[t] ^ (l.same_direction ? 1 : 0));
                queue.push_back(l.other);
            }
        }
        size_t kept = 0;
        double volume = 0;
        for (uint32_t t : part) {
            kept += turned[t] == 0;
            Vec p0 = position(mesh, mesh.triangles[3 * t]);
            Vec p1 = position(mesh, mesh.triangles[3 * t + 1]);
            Vec p2 = position(mesh, mesh.triangles[3 * t + 2]);
            double v = dot(p0, cross(p1, p2));
            volume += turned[t] ? -v : v;
        }
        // A closed part is right when its volume is positive; an open one follows most of
        // its triangles.
        bool turn_all = closed ? volume < 0 : 2 * kept < part.size();
        if (closed && volume < 0) stats.inside_out++;
        for (uint32_t t : part) {
            if (turn_all) turned[t] ^= 1;
            if (turned[t]) {
                turn(mesh, t);
                stats.reoriented++;
            }
        }
    }
}
