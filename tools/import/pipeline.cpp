// The import's pipeline after reading (see pipeline.h): upright, the integer grids, and the
// steps in their order, each in a file of its own (clean.cpp, orient.cpp, folds.cpp,
// creases.cpp, plg_writer.cpp).
#include "tools/import/pipeline.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

#include "tools/import/mesh_geometry.h"

using namespace mesh_geometry;

// Each case permutes the axes and negates one where needed to keep the determinant +1, so triangle
// windings stay valid. With PlusZ the point (0, 0, 1) becomes (0, 1, 0). Guess changes nothing, so
// the caller has to settle on an axis first.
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

// Takes the bounding box from the kept triangles alone, then applies one scale to all three axes
// so that proportions hold. With a box of 4 x 2 x 1 and a target of 100, the half extent is 2 and
// the scale 50, so the box's upper corner lands on (100, 50, 25).
bool quantise(const Mesh& mesh, IntMesh& out, double& scale, int32_t target) {
    const size_t n = mesh.vertex_count();
    out = IntMesh{};
    out.colours = mesh.colours;
    std::array<double, 3> lo{DBL_MAX, DBL_MAX, DBL_MAX}, hi{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (size_t t = 0; t < mesh.triangle_count(); t++) {
        const uint32_t* c = &mesh.triangles[3 * t];
        // The indices must be checked before the loop below uses them to read positions.
        if (c[0] >= n || c[1] >= n || c[2] >= n) continue;
        bool finite = true;
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) finite = finite && std::isfinite(mesh.positions[3 * c[k] + a]);
        if (!finite) continue;
        out.triangles.insert(out.triangles.end(), c, c + 3);
        // Pushed only for a kept triangle, so that colour_of stays parallel to triangles.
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
    // Written as a negation so that a NaN fails too. No kept triangles leaves `half` at 0 and ends
    // here as well.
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
            // A vertex that no kept triangle uses can lie far outside the box, and converting a
            // double beyond int32_t's range is undefined, so the clamp comes before the cast.
            out.xyz[3 * v + a] = int32_t(std::clamp(q, -double(target), double(target)));
        }
    }
    // Until here the triangles use the input's vertex numbers, which is why xyz was filled for
    // unused vertices too.
    drop_unused(out);
    return true;
}

void coarsen(IntMesh& mesh, ImportStats& stats, size_t allowed_folds) {
    const double ratio = double(IMPORT_COORD_TARGET) / IMPORT_FINE_TARGET;
    for (int32_t& c : mesh.xyz) c = int32_t(std::lround(c * ratio));
    // Welding comes first: it turns a triangle whose corners snapped together into one with a
    // repeated corner, which clean then removes.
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
    // An axis set in `up` wins over the reader's guess.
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
    // The factor from the input's units to the written grid: the fine scale times the same ratio
    // that coarsen applies later.
    stats.scale = fine_scale * IMPORT_COORD_TARGET / IMPORT_FINE_TARGET;
    mesh = Mesh{};
    stats.welded_vertices = weld(base);
    clean(base, stats);
    // quantise checks only the extent. A model of collinear triangles passes it and is emptied by
    // clean.
    if (base.triangle_count() == 0) {
        error = "the model has no triangles with an area";
        return false;
    }
    step("orienting", 0.25);
    orient(base, stats);
    // Counted on the unsimplified mesh; coarsen later takes it as the number of folds it may
    // leave.
    stats.folds_before = count_folds(base);

    // Simplify (when needed), move to the written grid and split creases until both counts
    // fit; the crease splits add vertices, so a mesh with many sharp edges needs fewer
    // triangles.
    size_t target = std::min<size_t>(options.max_triangles, base.triangle_count());
    size_t vertices = base.vertex_count(), triangles = base.triangle_count();   // of the last attempt
    for (int attempt = 0; attempt < 12; attempt++) {
        // Every attempt restarts from the full `base` and a copy of the stats, so losses from
        // simplification do not pile up and the counts of a rejected attempt are discarded.
        IntMesh m = base;
        ImportStats pass = stats;
        if (m.triangle_count() > target) {
            // Also reached on a later attempt, when the triangles fitted but crease splitting
            // added too many vertices and the target was lowered. `vertices` and `triangles` then
            // hold that attempt's counts, so the message shows the number that was over the limit.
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
        // SIZE_MAX allows any number of folds, which turns the repair off.
        coarsen(m, pass, options.prevent_folds ? stats.folds_before : SIZE_MAX);
        if (pass.simplified_from) pass.simplified_to = m.triangle_count();
        pass.folds_after = count_folds(m);
        step("creases", 0.9);
        // Has to follow coarsen: the split vertices share a position, and weld would join them
        // again.
        pass.crease_splits = crease_split(m, options.crease_deg);
        if (m.triangle_count() == 0) {
            error = "the model has no triangles with an area";
            return false;
        }
        vertices = m.vertex_count(), triangles = m.triangle_count();
        if (m.vertex_count() <= options.max_vertices && m.triangle_count() <= options.max_triangles) {
            // Done last, so that the fold and crease steps see the winding that orient gave.
            if (options.flip)
                for (size_t t = 0; t < m.triangle_count(); t++) turn(m, t);
            stats = pass;
            stats.output_vertices = m.vertex_count();
            stats.output_triangles = m.triangle_count();
            out = std::move(m);
            return true;
        }
        // Lowers the triangle target in proportion to the vertex overshoot, with 3% to spare. With
        // 1500 vertices against a limit of 1000 and 2000 triangles, the next target is 2000 *
        // 0.667 * 0.97, or 1293. The cap at 1 keeps a mesh with few vertices from raising the
        // target.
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
    // Counted before the mesh is moved into run_pipeline, and set even when the import is then
    // refused; convert reads input_triangles in that case.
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
