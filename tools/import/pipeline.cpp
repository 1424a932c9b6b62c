// The mesh pipeline after reading (see pipeline.h).
#include "tools/import/pipeline.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

// The angle beyond which two faces' normals count as turned back on each other.
constexpr double FOLD_COS = -0.5;   // cos 120 degrees

struct Vec {
    double x, y, z;
};
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(Vec a) { return std::sqrt(dot(a, a)); }

Vec position(const IntMesh& m, uint32_t v) {
    return {double(m.xyz[3 * v]), double(m.xyz[3 * v + 1]), double(m.xyz[3 * v + 2])};
}

// The face normal (P1 - P0) x (P2 - P0), exact for the integer grid's coordinates.
Vec face_normal(const IntMesh& m, uint32_t a, uint32_t b, uint32_t c) {
    Vec p0 = position(m, a);
    return cross(sub(position(m, b), p0), sub(position(m, c), p0));
}
Vec face_normal(const IntMesh& m, size_t t) {
    return face_normal(m, m.triangles[3 * t], m.triangles[3 * t + 1], m.triangles[3 * t + 2]);
}

// The cosine of the angle between two normals (1 when either has no length).
double normal_cos(Vec n1, Vec n2) {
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

std::vector<Side> sorted_sides(const IntMesh& m) {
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
void turn(IntMesh& m, size_t t) { std::swap(m.triangles[3 * t + 1], m.triangles[3 * t + 2]); }

// Drops vertices that no triangle uses, renumbering the rest in order. Returns how many went.
size_t drop_unused(IntMesh& m) {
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
void keep_triangles(IntMesh& m, const std::vector<bool>& keep) {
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

}  // namespace

void turn_upright(Mesh& mesh, UpAxis up) {
    for (size_t i = 0; i + 2 < mesh.positions.size(); i += 3) {
        float x = mesh.positions[i], y = mesh.positions[i + 1], z = mesh.positions[i + 2];
        float nx = x, ny = y, nz = z;
        switch (up) {   // each a rotation taking the named axis to +Y
            case UpAxis::Guess:
            case UpAxis::PlusY: break;
            case UpAxis::MinusY: ny = -y, nz = -z; break;       // 180 degrees about X
            case UpAxis::PlusZ: ny = z, nz = -y; break;         // -90 degrees about X
            case UpAxis::MinusZ: ny = -z, nz = y; break;        // +90 degrees about X
            case UpAxis::PlusX: nx = -y, ny = x; break;         // +90 degrees about Z
            case UpAxis::MinusX: nx = y, ny = -x; break;        // -90 degrees about Z
        }
        mesh.positions[i] = nx, mesh.positions[i + 1] = ny, mesh.positions[i + 2] = nz;
    }
}

bool quantise(const Mesh& mesh, IntMesh& out, double& scale, int32_t target) {
    const size_t n = mesh.vertex_count();
    out = IntMesh{};
    out.colours = mesh.colours;
    std::array<double, 3> lo{DBL_MAX, DBL_MAX, DBL_MAX}, hi{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (size_t t = 0; t < mesh.triangle_count(); t++) {
        const uint32_t* c = &mesh.triangles[3 * t];
        if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
        bool finite = true;
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) finite = finite && std::isfinite(mesh.positions[3 * c[k] + a]);
        if (!finite) continue;
        out.triangles.insert(out.triangles.end(), c, c + 3);
        if (!mesh.colour_of.empty()) out.colour_of.push_back(mesh.colour_of[t]);
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) {
                double p = mesh.positions[3 * c[k] + a];
                lo[a] = std::min(lo[a], p);
                hi[a] = std::max(hi[a], p);
            }
    }
    double half = 0;
    for (int a = 0; a < 3 && !out.triangles.empty(); a++) half = std::max(half, (hi[a] - lo[a]) / 2);
    if (!(half > 0) || !std::isfinite(half)) {
        out.triangles.clear();
        out.colour_of.clear();
        scale = 0;
        return false;
    }
    scale = target / half;
    out.xyz.assign(3 * n, 0);
    for (size_t v = 0; v < n; v++) {
        for (int a = 0; a < 3; a++) {
            double p = mesh.positions[3 * v + a];
            if (!std::isfinite(p)) continue;   // used by no kept triangle
            double q = std::round((p - (lo[a] + hi[a]) / 2) * scale);
            out.xyz[3 * v + a] = int32_t(std::clamp(q, -double(target), double(target)));
        }
    }
    drop_unused(out);
    return true;
}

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

void coarsen(IntMesh& mesh, ImportStats& stats, size_t allowed_folds) {
    const double ratio = double(IMPORT_COORD_TARGET) / IMPORT_FINE_TARGET;
    for (int32_t& c : mesh.xyz) c = int32_t(std::lround(c * ratio));
    weld(mesh);
    clean(mesh, stats);
    // Triangles smaller than the grid's step can fold as their corners snap to it.
    stats.folds_repaired += undo_folds(mesh, allowed_folds);
}

bool run_pipeline(Mesh mesh, const PipelineOptions& options, Simplifier simplifier, IntMesh& out,
                  ImportStats& stats, std::string& error, const ProgressFn& progress) {
    auto step = [&](const char* name, double done) {
        if (progress) progress(name, done);
    };
    UpAxis up = options.up == UpAxis::Guess ? options.guessed_up : options.up;
    stats.up = up;
    turn_upright(mesh, up);
    step("welding", 0.1);
    IntMesh base;
    double fine_scale = 0;
    if (!quantise(mesh, base, fine_scale, IMPORT_FINE_TARGET)) {
        error = "the model has no triangles with an area";
        return false;
    }
    stats.scale = fine_scale * IMPORT_COORD_TARGET / IMPORT_FINE_TARGET;
    mesh = Mesh{};
    stats.welded_vertices = weld(base);
    clean(base, stats);
    if (base.triangle_count() == 0) {
        error = "the model has no triangles with an area";
        return false;
    }
    step("orienting", 0.25);
    orient(base, stats);
    stats.folds_before = count_folds(base);

    // Simplify (when needed), move to the written grid and split creases until both counts
    // fit; the crease splits add vertices, so a mesh with many sharp edges needs fewer
    // triangles.
    size_t target = std::min<size_t>(options.max_triangles, base.triangle_count());
    size_t vertices = base.vertex_count(), triangles = base.triangle_count();   // of the last attempt
    for (int attempt = 0; attempt < 12; attempt++) {
        IntMesh m = base;
        ImportStats pass = stats;
        if (m.triangle_count() > target) {
            if (!simplifier) {
                error = "the model has " + std::to_string(vertices) + " vertices and " + std::to_string(triangles) +
                        " triangles, more than the viewer's " + std::to_string(options.max_vertices) +
                        " vertices and " + std::to_string(options.max_triangles) + " triangles: it needs simplifying";
                return false;
            }
            step("simplifying", 0.3 + 0.05 * attempt);
            pass.simplified_from = m.triangle_count();
            if (!simplifier(m, target, options.prevent_folds, pass)) {
                error = "the model cannot be simplified to " + std::to_string(target) +
                        " triangles (it stops at " + std::to_string(m.triangle_count()) + ")";
                return false;
            }
        }
        coarsen(m, pass, options.prevent_folds ? stats.folds_before : SIZE_MAX);
        if (pass.simplified_from) pass.simplified_to = m.triangle_count();
        pass.folds_after = count_folds(m);
        step("creases", 0.9);
        pass.crease_splits = crease_split(m, options.crease_deg);
        if (m.triangle_count() == 0) {
            error = "the model has no triangles with an area";
            return false;
        }
        vertices = m.vertex_count(), triangles = m.triangle_count();
        if (m.vertex_count() <= options.max_vertices && m.triangle_count() <= options.max_triangles) {
            if (options.flip)
                for (size_t t = 0; t < m.triangle_count(); t++) turn(m, t);
            stats = pass;
            stats.output_vertices = m.vertex_count();
            stats.output_triangles = m.triangle_count();
            out = std::move(m);
            return true;
        }
        double ratio = double(options.max_vertices) / double(m.vertex_count());
        size_t next = size_t(double(std::min(target, m.triangle_count())) * std::min(ratio, 1.0) * 0.97);
        if (next >= target) next = target - 1;
        if (next < 4) break;
        target = next;
    }
    error = "the model cannot be brought within " + std::to_string(options.max_vertices) + " vertices and " +
            std::to_string(options.max_triangles) + " triangles";
    return false;
}

bool import_mesh(Mesh mesh, const std::string& path, const PipelineOptions& options, Simplifier simplifier,
                 std::string& text, ImportStats& stats, std::string& error, const ProgressFn& progress) {
    stats.input_triangles = mesh.triangle_count();
    stats.input_vertices = mesh.vertex_count();
    if (mesh.triangle_count() == 0) {
        error = "the model has no triangles";
        return false;
    }
    IntMesh out;
    if (!run_pipeline(std::move(mesh), options, simplifier, out, stats, error, progress)) return false;
    if (progress) progress("writing", 0.95);
    text = plg_text(out, object_name(path));
    return true;
}

std::string object_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    std::string name;
    for (char c : base) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
        if (name.size() == 40) break;
    }
    return name.empty() ? "model" : name;
}

std::string plg_text(const IntMesh& mesh, const std::string& name) {
    std::string text;
    text.reserve(32 * (mesh.vertex_count() + mesh.triangle_count()) + 64);
    text += name + " " + std::to_string(mesh.vertex_count()) + " " + std::to_string(mesh.triangle_count()) + "\n";
    char line[96];
    for (size_t v = 0; v < mesh.vertex_count(); v++) {
        std::snprintf(line, sizeof line, "%d %d %d\n", mesh.xyz[3 * v], mesh.xyz[3 * v + 1], mesh.xyz[3 * v + 2]);
        text += line;
    }
    for (size_t t = 0; t < mesh.triangle_count(); t++) {
        const std::string& colour =
            mesh.colour_of.empty() || mesh.colour_of[t] >= mesh.colours.size() ? std::string(DEFAULT_COLOUR)
                                                                                : mesh.colours[mesh.colour_of[t]];
        // The viewer keeps a triangle whose normal points away from the eye, so the corners go
        // clockwise seen from outside.
        std::snprintf(line, sizeof line, " 3 %u %u %u\n", mesh.triangles[3 * t], mesh.triangles[3 * t + 2],
                      mesh.triangles[3 * t + 1]);
        text += colour;
        text += line;
    }
    return text;
}
