// The mesh pipeline after reading: upright, scale to integers, weld, clean, orient, fit to the
// viewer's limits, crease split, and the PLG text. Each step is a function of its own so that
// the tests and the fuzz target can drive it; run_pipeline runs them in order. None of it needs
// meshoptimizer: the simplification (simplify.h) is handed in, so that the web page's build,
// which has no meshoptimizer, runs the same pipeline without one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tools/import/mesh.h"

// The largest coordinate written: the loader's bound less a margin, so that a file written
// here loads at the default scale with room to spare. Integer coordinates this large keep
// detailed models from merging vertices.
inline constexpr int32_t IMPORT_COORD_TARGET = PLG_COORD_LIMIT - 96;

// The crease angle used when none is given: edges whose faces meet at more than this many
// degrees stay sharp.
inline constexpr double DEFAULT_CREASE_DEG = 60.0;

// A mesh on the integer grid of the written file. Triangles are counter-clockwise seen from
// outside until the writer turns them for the viewer's culling.
struct IntMesh {
    std::vector<int32_t> xyz;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> colour_of;    // per triangle, or empty
    std::vector<std::string> colours;

    size_t vertex_count() const { return xyz.size() / 3; }
    size_t triangle_count() const { return triangles.size() / 3; }
};

struct PipelineOptions {
    double crease_deg = DEFAULT_CREASE_DEG;  // 180 and above: smooth everywhere
    uint32_t max_triangles = MAXPOLYS;
    uint32_t max_vertices = MAXVERTICES;
    bool flip = false;                       // turn every triangle round at the end
    bool keep_strict_plg = false;            // a PLG file the viewer reads as it is: no PLG made
    UpAxis up = UpAxis::Guess;               // Guess: the reader's guess, in `guessed_up`
    UpAxis guessed_up = UpAxis::PlusY;
    bool prevent_folds = true;               // off only to measure what plain simplification does
};

// Called between steps with a name and the share of the work done (0..1).
using ProgressFn = std::function<void(const char* step, double done)>;

// Turns the model so that `up` becomes +Y: a rotation, never a mirror.
void turn_upright(Mesh& mesh, UpAxis up);

// The grid the pipeline works on before the written file's: fine enough that welding joins
// only vertices that are meant to be one, coarse enough that float noise does not keep them
// apart.
inline constexpr int32_t IMPORT_FINE_TARGET = 1 << 20;

// Moves the used vertices' bounding box to the origin and scales the largest half extent to
// `target`, rounding to integers. Drops triangles naming missing vertices or non-finite
// positions. Returns false when the model has no extent (every triangle a point).
bool quantise(const Mesh& mesh, IntMesh& out, double& scale, int32_t target = IMPORT_COORD_TARGET);

// Scales a mesh on the fine grid down to the written file's (IMPORT_COORD_TARGET), welds the
// vertices that land together and cleans what that leaves; when more than `allowed_folds`
// folds are left, undoes folds that the snapping made.
void coarsen(IntMesh& mesh, ImportStats& stats, size_t allowed_folds);

// Vertices at the same position become one. Returns the vertex count after.
size_t weld(IntMesh& mesh);

// Removes triangles with a repeated corner or no area, triangles over the same corners as an
// earlier one (same order: duplicates; opposite order: the back of a two-sided sheet), and the
// vertices no triangle uses.
void clean(IntMesh& mesh, ImportStats& stats);

// Gives neighbouring triangles one winding, then turns each closed part whose signed volume
// is negative right (open parts keep the winding most of their triangles had).
void orient(IntMesh& mesh, ImportStats& stats);

// Edges whose two faces are turned back on each other (their normals more than 120 degrees
// apart): the folds that leave holes in a culled picture.
size_t count_folds(const IntMesh& mesh);

// Undoes folds while more than `allowed` are left: drops caps laid over a fan the wrong way
// round, flips the diagonals of folded pairs, or where a flip does not help collapses a corner
// of the pair. Returns the number of repairs.
size_t undo_folds(IntMesh& mesh, size_t allowed);

// What brings a mesh down to at most `target` triangles (simplify.h's `simplify`); false when
// it cannot.
using Simplifier = bool (*)(IntMesh& mesh, size_t target, bool prevent_folds, ImportStats& stats);

// Splits vertices along edges whose faces meet at more than `crease_deg` degrees, so that the
// viewer's vertex normals (sums over the triangles sharing a vertex) keep those edges sharp.
// Returns the number of vertices added.
size_t crease_split(IntMesh& mesh, double crease_deg);

// Everything after reading, in order. Writes a mesh within the limits into `out`, or says why
// not in `error`. Without a simplifier (nullptr) a model beyond the limits is refused.
bool run_pipeline(Mesh mesh, const PipelineOptions& options, Simplifier simplifier, IntMesh& out,
                  ImportStats& stats, std::string& error, const ProgressFn& progress = {});

// From a mesh as read from the file at `path` to the text of the PLG file the import writes:
// the input counted, a mesh without triangles refused, run_pipeline, then plg_text with the
// object named after the file.
bool import_mesh(Mesh mesh, const std::string& path, const PipelineOptions& options, Simplifier simplifier,
                 std::string& text, ImportStats& stats, std::string& error, const ProgressFn& progress = {});

// The object name written for a model file: its base name without extension, letters, digits
// and underscores only.
std::string object_name(const std::string& path);

// The text of a PLG file of `mesh`: one object called `name`, integer vertex lines, and one
// triangle line per triangle with its corners turned for the viewer, which keeps the
// triangles whose normal points away from the eye.
std::string plg_text(const IntMesh& mesh, const std::string& name);
