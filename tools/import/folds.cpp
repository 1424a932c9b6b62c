// Folds and their repair (see pipeline.h): counted, then undone by dropping folded caps,
// flipping diagonals or collapsing corners.
#include "tools/import/pipeline.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "tools/import/mesh_geometry.h"

using namespace mesh_geometry;

namespace {

// The angle beyond which two faces' normals count as turned back on each other.
constexpr double FOLD_COS = -0.5;   // cos 120 degrees

}  // namespace

size_t count_folds(const IntMesh& mesh) {
    std::vector<Side> sides = sorted_sides(mesh);
    size_t folds = 0;
    for_each_edge(sides, [&](size_t first, size_t n) {
        if (n != 2) return;
        Vec n1 = face_normal(mesh, sides[first].tri), n2 = face_normal(mesh, sides[first + 1].tri);
        if (normal_cos(n1, n2) < FOLD_COS) folds++;
    });
    return folds;
}

namespace {

// Flips the diagonal of two folded triangles where that leaves fewer folds around them.
// Returns the number of flips.
size_t repair_folds(IntMesh& m) {
    size_t flips = 0;
    auto key = [](uint32_t u, uint32_t v) { return u < v ? (uint64_t(u) << 32 | v) : (uint64_t(v) << 32 | u); };
    auto corner = [&](uint32_t t, int k) { return m.triangles[3 * size_t(t) + k]; };
    for (int pass = 0; pass < 64; pass++) {
        // The triangles on each edge; edges with more than two are left alone.
        std::unordered_map<uint64_t, std::array<uint32_t, 3>> edges;   // [0], [1] triangles, [2] count
        edges.reserve(2 * m.triangles.size());
        for (uint32_t t = 0; t < m.triangle_count(); t++) {
            for (int k = 0; k < 3; k++) {
                auto& e = edges[key(corner(t, k), corner(t, (k + 1) % 3))];
                if (e[2] < 2) e[e[2]] = t;
                e[2]++;
            }
        }
        auto other = [&](uint32_t u, uint32_t v, uint32_t t) -> int64_t {
            auto it = edges.find(key(u, v));
            if (it == edges.end() || it->second[2] != 2) return -1;
            return it->second[0] == t ? it->second[1] : it->second[0];
        };
        auto folded = [&](Vec n, int64_t t) { return t >= 0 && normal_cos(n, face_normal(m, size_t(t))) < FOLD_COS; };
        // The folded edges in the order of their vertices, so that which flips come first does
        // not depend on the hash table's order (the page's build and the native one agree).
        std::vector<uint64_t> pairs;
        for (const auto& [edge, e] : edges)
            if (e[2] == 2) pairs.push_back(edge);
        std::sort(pairs.begin(), pairs.end());
        std::vector<bool> touched(m.triangle_count(), false);
        size_t flips_this_pass = 0;
        for (uint64_t edge : pairs) {
            const auto& e = edges[edge];
            uint32_t t1 = e[0], t2 = e[1];
            if (touched[t1] || touched[t2]) continue;
            Vec n1 = face_normal(m, t1), n2 = face_normal(m, t2);
            if (normal_cos(n1, n2) >= FOLD_COS) continue;
            // t1 runs a -> b -> c, t2 runs b -> a -> d.
            uint32_t a = uint32_t(edge >> 32), b = uint32_t(edge);
            int k1 = 0;
            while (k1 < 3 && !(corner(t1, k1) == a && corner(t1, (k1 + 1) % 3) == b)) k1++;
            if (k1 == 3) std::swap(a, b), k1 = 0;
            while (k1 < 3 && !(corner(t1, k1) == a && corner(t1, (k1 + 1) % 3) == b)) k1++;
            if (k1 == 3) continue;
            uint32_t c = corner(t1, (k1 + 2) % 3);
            int k2 = 0;
            while (k2 < 3 && !(corner(t2, k2) == b && corner(t2, (k2 + 1) % 3) == a)) k2++;
            if (k2 == 3) continue;   // the two run the edge the same way
            uint32_t d = corner(t2, (k2 + 2) % 3);
            if (c == d || edges.count(key(c, d))) continue;
            int64_t across[4] = {other(a, d, t2), other(d, b, t2), other(b, c, t1), other(c, a, t1)};
            bool busy = false;
            for (int64_t t : across) busy = busy || (t >= 0 && touched[size_t(t)]);
            if (busy) continue;
            // Folds around the quad a-d-b-c now and with the diagonal c-d instead.
            Vec m1 = face_normal(m, a, d, c), m2 = face_normal(m, d, b, c);
            if (length(m1) == 0 || length(m2) == 0) continue;
            int before = 1 + folded(n2, across[0]) + folded(n2, across[1]) + folded(n1, across[2]) + folded(n1, across[3]);
            int after = (normal_cos(m1, m2) < FOLD_COS) + folded(m1, across[0]) + folded(m2, across[1]) +
                        folded(m2, across[2]) + folded(m1, across[3]);
            if (after >= before) continue;
            uint32_t* p1 = &m.triangles[3 * size_t(t1)];
            uint32_t* p2 = &m.triangles[3 * size_t(t2)];
            p1[0] = a, p1[1] = d, p1[2] = c;
            p2[0] = d, p2[1] = b, p2[2] = c;
            for (int64_t t : across)
                if (t >= 0) touched[size_t(t)] = true;
            touched[t1] = touched[t2] = true;
            flips_this_pass++;
        }
        flips += flips_this_pass;
        if (flips_this_pass == 0) break;
    }
    return flips;
}

// Folds among `tris` over the edges two of them share, and the edges more than two share.
struct LocalFolds {
    int folds = 0;
    int crowded = 0;
};
LocalFolds local_folds(const IntMesh& m, const std::vector<uint32_t>& tris, const std::vector<bool>& removed) {
    std::vector<std::pair<uint64_t, uint32_t>> sides;
    for (uint32_t t : tris) {
        if (removed[t]) continue;
        for (int k = 0; k < 3; k++) {
            uint32_t u = m.triangles[3 * size_t(t) + k], v = m.triangles[3 * size_t(t) + (k + 1) % 3];
            sides.push_back({u < v ? (uint64_t(u) << 32 | v) : (uint64_t(v) << 32 | u), t});
        }
    }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    LocalFolds r;
    for (size_t i = 0; i < sides.size();) {
        size_t j = i + 1;
        while (j < sides.size() && sides[j].first == sides[i].first) j++;
        if (j - i > 2) r.crowded++;
        if (j - i == 2 && normal_cos(face_normal(m, sides[i].second), face_normal(m, sides[i + 1].second)) < FOLD_COS)
            r.folds++;
        i = j;
    }
    return r;
}

// Undoes the folds that flipping could not by collapsing a corner of a folded pair into
// another, where that leaves fewer folds around it, turns no other triangle over and puts no
// further edge between more than two triangles. Returns the number of collapses.
size_t collapse_folds(IntMesh& m) {
    size_t collapses = 0;
    for (int pass = 0; pass < 8; pass++) {
        const size_t count = m.triangle_count();
        std::vector<std::vector<uint32_t>> at(m.vertex_count());
        for (uint32_t t = 0; t < count; t++)
            for (int k = 0; k < 3; k++) at[m.triangles[3 * size_t(t) + k]].push_back(t);
        std::vector<bool> removed(count, false), touched(count, false);
        std::vector<Side> sides = sorted_sides(m);
        std::vector<std::pair<uint32_t, uint32_t>> folded;
        for_each_edge(sides, [&](size_t first, size_t n) {
            if (n == 2 && normal_cos(face_normal(m, sides[first].tri), face_normal(m, sides[first + 1].tri)) < FOLD_COS)
                folded.push_back({sides[first].tri, sides[first + 1].tri});
        });
        if (folded.empty()) break;
        size_t done = 0;
        std::vector<uint32_t> region, changed, cancelled;
        std::vector<uint32_t> saved;
        for (auto [t1, t2] : folded) {
            if (touched[t1] || touched[t2]) continue;
            uint32_t corners[6];
            std::copy_n(&m.triangles[3 * size_t(t1)], 3, corners);
            std::copy_n(&m.triangles[3 * size_t(t2)], 3, corners + 3);
            bool fixed = false;
            for (int i = 0; i < 6 && !fixed; i++) {
                for (int j = 0; j < 6 && !fixed; j++) {
                    uint32_t v = corners[i], w = corners[j];
                    if (v == w) continue;
                    // The triangles around every vertex of v's triangles.
                    region.clear();
                    bool busy = false;
                    for (uint32_t t : at[v])
                        for (int k = 0; k < 3; k++)
                            for (uint32_t u : at[m.triangles[3 * size_t(t) + k]]) {
                                region.push_back(u);
                                busy = busy || touched[u];
                            }
                    if (busy) continue;
                    std::sort(region.begin(), region.end());
                    region.erase(std::unique(region.begin(), region.end()), region.end());
                    LocalFolds before = local_folds(m, region, removed);
                    changed.clear();
                    saved.clear();
                    bool ok = true;
                    for (uint32_t t : at[v]) {
                        uint32_t* c = &m.triangles[3 * size_t(t)];
                        Vec old_normal = face_normal(m, t);
                        saved.insert(saved.end(), c, c + 3);
                        changed.push_back(t);
                        if (c[0] == w || c[1] == w || c[2] == w) {
                            removed[t] = true;
                            continue;
                        }
                        for (int k = 0; k < 3; k++)
                            if (c[k] == v) c[k] = w;
                        Vec n = face_normal(m, t);
                        // The folded pair may turn; every other triangle keeps its side.
                        ok = ok && length(n) > 0 && (t == t1 || t == t2 || dot(n, old_normal) > 0);
                    }
                    // A moved triangle that lands on another the opposite way round closes a
                    // flat pocket: both go.
                    cancelled.clear();
                    for (uint32_t t : changed) {
                        if (removed[t]) continue;
                        const uint32_t* c = &m.triangles[3 * size_t(t)];
                        for (uint32_t u : region) {
                            if (u == t || removed[u]) continue;
                            const uint32_t* d = &m.triangles[3 * size_t(u)];
                            bool reversed = false;
                            for (int k = 0; k < 3; k++)
                                reversed = reversed || (d[0] == c[k] && d[1] == c[(k + 2) % 3] && d[2] == c[(k + 1) % 3]);
                            if (!reversed) continue;
                            removed[t] = removed[u] = true;
                            cancelled.push_back(u);
                            break;
                        }
                    }
                    LocalFolds after = local_folds(m, region, removed);
                    if (ok && after.crowded <= before.crowded && after.folds < before.folds) {
                        for (uint32_t t : region) touched[t] = true;
                        fixed = true;
                        done++;
                    } else {
                        for (size_t k = 0; k < changed.size(); k++) {
                            std::copy_n(&saved[3 * k], 3, &m.triangles[3 * size_t(changed[k])]);
                            removed[changed[k]] = false;
                        }
                        for (uint32_t u : cancelled) removed[u] = false;
                    }
                }
            }
        }
        std::vector<bool> keep(count);
        for (size_t t = 0; t < count; t++) keep[t] = !removed[t];
        keep_triangles(m, keep);
        collapses += done;
        if (done == 0) break;
    }
    return collapses;
}

// Removes the triangles that simplification lays over the fan of a vertex the wrong way
// round: each of their edges is shared by more than two triangles, and they fold against
// their neighbours. Returns how many went.
size_t drop_folded_caps(IntMesh& m) {
    std::vector<Side> sides = sorted_sides(m);
    std::vector<uint8_t> crowded(m.triangle_count(), 0);
    std::vector<bool> folded(m.triangle_count(), false);
    for_each_edge(sides, [&](size_t first, size_t n) {
        for (size_t i = first; i < first + n; i++) {
            if (n > 2) crowded[sides[i].tri]++;
            for (size_t j = first; j < first + n; j++)
                if (j != i && normal_cos(face_normal(m, sides[i].tri), face_normal(m, sides[j].tri)) < FOLD_COS)
                    folded[sides[i].tri] = true;
        }
    });
    std::vector<bool> keep(m.triangle_count());
    size_t dropped = 0;
    for (size_t t = 0; t < keep.size(); t++) {
        keep[t] = !(crowded[t] == 3 && folded[t]);
        dropped += !keep[t];
    }
    if (dropped) keep_triangles(m, keep);
    return dropped;
}

}  // namespace

size_t undo_folds(IntMesh& m, size_t allowed) {
    size_t repaired = 0;
    for (int round = 0; round < 4 && count_folds(m) > allowed; round++) {
        ImportStats scratch;
        size_t done = drop_folded_caps(m) + repair_folds(m) + collapse_folds(m);
        clean(m, scratch);
        repaired += done;
        if (done == 0) break;
    }
    return repaired;
}
