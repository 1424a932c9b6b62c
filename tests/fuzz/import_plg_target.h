// The import's old-PLG reader on arbitrary bytes: it reads a mesh whose corners, colours and
// counts agree, or says which line is wrong; what it reads goes through the pipeline into a
// file the viewer loads.
#pragma once

#include "fuzz/import_mesh_target.h"
#include "tools/import/oldplg.h"

inline void fuzz_import_plg(const uint8_t* data, size_t size) {
    Mesh mesh;
    ImportStats stats;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!read_old_plg(text, mesh, stats, error)) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0, "an error without its line: %s", error.c_str());
        return;
    }
    FUZZ_CHECK(mesh.colour_of.size() == mesh.triangle_count(), "%zu colours for %zu triangles", mesh.colour_of.size(),
               mesh.triangle_count());
    for (uint32_t c : mesh.colour_of) FUZZ_CHECK(c < mesh.colours.size(), "colour %u of %zu", c, mesh.colours.size());
    for (uint32_t c : mesh.triangles) FUZZ_CHECK(c < mesh.vertex_count(), "corner %u of %zu", c, mesh.vertex_count());
    if (mesh.triangle_count() == 0) return;
    PipelineOptions options;
    options.max_triangles = 64;
    options.max_vertices = 64;
    fuzz_check_pipeline(mesh, options);
}
