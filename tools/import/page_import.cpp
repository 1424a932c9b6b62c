// The web page's PLG import (see page_import.h).
#include "tools/import/page_import.h"

#include "tools/import/oldplg.h"
#include "tools/import/pipeline.h"

// Runs the old-dialect reader first and, only when it succeeds and finds old features, passes the
// mesh through the import pipeline, giving converted text or a refusal.
PageImportResult page_import(const std::string& file, const std::string& name) {
    PageImportResult result;
    Mesh mesh;
    ImportStats stats;
    OldPlgDialect dialect;
    std::string error;
    // The read must come first, since `dialect` is complete only after it succeeds; returning here
    // leaves AsItIs with empty text and message.
    if (!read_old_plg(file, mesh, stats, error, &dialect) || dialect.strict()) return result;

    const std::string old = name + ": old PLG (" + dialect.describe() + ")";
    PipelineOptions options;
    // With a null simplifier, too many triangles fail at once, and so does a mesh whose crease
    // splits push its vertices past the limit, because the retry needs fewer triangles.
    if (!import_mesh(std::move(mesh), name, options, nullptr, result.text, stats, error)) {
        result.what = PageImport::Refused;
        result.text.clear();
        result.message = old + ": " + error + ". The page does not simplify models: glintorb-import does (" +
                         "glintorb-import '" + name + "' smaller.plg), and the page shows what it writes.";
        return result;
    }
    result.what = PageImport::Converted;
    // Counted after welding and crease splitting, so the vertex number can differ from the file's.
    result.message = old + ", converted as glintorb-import converts it: " + std::to_string(stats.output_vertices) +
                     " vertices, " + std::to_string(stats.output_triangles) + " triangles.";
    return result;
}
