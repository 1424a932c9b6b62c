// The import's simplification with meshoptimizer (see simplify.h).
#include "tools/import/simplify.h"

#include <meshoptimizer.h>

#include <cfloat>
#include <utility>
#include <vector>

namespace {

// One pass of meshoptimizer's simplifier down to `target` triangles; false when it stops above.
bool simplify_once(IntMesh& m, size_t target) {
    if (m.triangle_count() <= target) return true;   // the simplifier takes no target above the count
    std::vector<float> positions(m.xyz.begin(), m.xyz.end());
    std::vector<uint32_t> out(m.triangles.size());
    size_t n = meshopt_simplify(out.data(), m.triangles.data(), m.triangles.size(), positions.data(),
                                m.vertex_count(), 3 * sizeof(float), 3 * target, FLT_MAX, 0, nullptr);
    out.resize(n);
    // A triangle's colour after simplification: that of a triangle which had its first corner.
    if (!m.colour_of.empty()) {
        std::vector<uint32_t> vertex_colour(m.vertex_count(), 0);
        for (size_t t = m.triangle_count(); t-- > 0;)
            for (int k = 0; k < 3; k++) vertex_colour[m.triangles[3 * t + k]] = m.colour_of[t];
        m.colour_of.resize(n / 3);
        for (size_t t = 0; t < n / 3; t++) m.colour_of[t] = vertex_colour[out[3 * t]];
    }
    m.triangles = std::move(out);
    return m.triangle_count() <= target;
}

}  // namespace

bool simplify(IntMesh& mesh, size_t target, bool prevent_folds, ImportStats& stats) {
    ImportStats scratch;
    if (!prevent_folds) {
        bool reached = simplify_once(mesh, target);
        clean(mesh, scratch);
        return reached && mesh.triangle_count() <= target;
    }
    const size_t allowed = count_folds(mesh);
    bool reached = simplify_once(mesh, target);
    clean(mesh, scratch);
    if (!reached || mesh.triangle_count() > target) return false;
    stats.folds_repaired += undo_folds(mesh, allowed);
    return true;
}
