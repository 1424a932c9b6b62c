// The import's old-PLG reader on arbitrary bytes: it reads a mesh whose corners, colours and
// counts agree, or says which line is wrong; what it reads goes through the pipeline into a
// file the viewer loads. The web page's import of the same bytes converts them into a file the
// viewer loads within its limits, or refuses them with a message, or leaves them as they are.
#pragma once

#include "fuzz/import_mesh_target.h"
#include "tools/import/oldplg.h"
#include "tools/import/page_import.h"

inline void fuzz_import_plg(const uint8_t* data, size_t size) {
    Mesh mesh;
    ImportStats stats;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    PageImportResult page = page_import(text, "fuzz.plg", nullptr);
    if (page.what == PageImport::Converted) {
        static const bool ready = trans != nullptr || scene_allocate();
        FUZZ_CHECK(ready, "the scene store could not be allocated");
        std::FILE* file = fuzz_open_bytes(reinterpret_cast<const uint8_t*>(page.text.data()), page.text.size());
        FUZZ_CHECK(file != nullptr, "no stream over the page's file");
        scal = 1.0f;
        const int result = load_plg(file);
        if (result != 0) std::fclose(file);
        FUZZ_CHECK(result == 0, "the viewer refuses the page's file: %d", result);
    } else {
        FUZZ_CHECK(page.text.empty(), "text for a file %s", page.what == PageImport::Refused ? "refused" : "left as it is");
        FUZZ_CHECK(page.what == PageImport::AsItIs || !page.message.empty(), "a refusal without a message");
    }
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
