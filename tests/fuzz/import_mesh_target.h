// The import's mesh pipeline after reading, on random vertices and triangles: welding,
// cleaning, orientation, simplification, creases and the writer never crash, and what is
// written always loads in the viewer within its limits.
#pragma once

#include <cmath>
#include <limits>

#include "fuzz/fuzz_support.h"
#include "scene/scene.h"
#include "tools/import/simplify.h"

// Runs the pipeline on `mesh` and loads what it writes with the viewer's loader.
inline void fuzz_check_pipeline(const Mesh& mesh, const PipelineOptions& options) {
    static const bool ready = trans != nullptr || scene_allocate();
    FUZZ_CHECK(ready, "the scene store could not be allocated");
    IntMesh out;
    ImportStats stats;
    std::string error;
    if (!run_pipeline(mesh, options, simplify, out, stats, error)) {
        FUZZ_CHECK(!error.empty(), "a failed import without a message");
        return;
    }
    FUZZ_CHECK(out.triangle_count() > 0, "an empty result");
    FUZZ_CHECK(out.triangle_count() <= options.max_triangles, "%zu triangles", out.triangle_count());
    FUZZ_CHECK(out.vertex_count() <= options.max_vertices, "%zu vertices", out.vertex_count());
    for (int32_t c : out.xyz) FUZZ_CHECK(c >= -IMPORT_COORD_TARGET && c <= IMPORT_COORD_TARGET, "coordinate %d", c);
    for (uint32_t c : out.triangles) FUZZ_CHECK(c < out.vertex_count(), "corner %u of %zu", c, out.vertex_count());
    std::string text = plg_text(out, "fuzz");
    std::FILE* file = fuzz_open_bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    FUZZ_CHECK(file != nullptr, "no stream over the written file");
    scal = 1.0f;
    const int result = load_plg(file);
    if (result != 0) std::fclose(file);
    FUZZ_CHECK(result == 0, "the viewer refuses the written file: %d", result);
    FUZZ_CHECK(totalvertex == out.vertex_count() && Numb == out.triangle_count(), "loaded %u vertices, %u triangles",
               totalvertex, Numb);
}

// Bytes: options (crease, triangle and vertex limits, flip, up axis, fold prevention), the
// vertex count, the vertices (small integers, or raw floats now and then: huge, NaN, infinite),
// then triangles of three corners until the bytes end (some naming missing vertices).
inline void fuzz_import_mesh(const uint8_t* data, size_t size) {
    FuzzReader r(data, size);
    PipelineOptions options;
    options.crease_deg = double(r.byte() % 200);
    options.max_triangles = 4 + r.byte() % 60;
    options.max_vertices = 4 + r.byte() % 60;
    uint8_t flags = r.byte();
    options.flip = flags & 1;
    options.prevent_folds = !(flags & 2);
    options.guessed_up = UpAxis(1 + (flags >> 2) % 6);
    Mesh mesh;
    const size_t vertices = 1 + r.byte() % 64;
    for (size_t v = 0; v < vertices; v++) {
        for (int a = 0; a < 3; a++) {
            uint8_t kind = r.byte();
            float value;
            if (kind < 240) {
                value = float(int8_t(r.byte())) / float(1 + kind % 8);
            } else {
                uint32_t bits = r.u32();
                std::memcpy(&value, &bits, 4);
            }
            mesh.positions.push_back(value);
        }
    }
    while (r.left() >= 3 && mesh.triangle_count() < 4096)
        for (int k = 0; k < 3; k++) mesh.triangles.push_back(r.byte() % (vertices + 2));
    fuzz_check_pipeline(mesh, options);
}
