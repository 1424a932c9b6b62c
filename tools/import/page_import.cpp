// The web page's import (see page_import.h).
#include "tools/import/page_import.h"

#include <utility>

#include "tools/import/oldplg.h"

namespace {

// `mesh` through glintorb-import's steps; `what` names the file and its format in the messages.
PageImportResult convert(Mesh mesh, const std::string& name, const std::string& what, UpAxis guessed_up,
                         Simplifier simplifier) {
    PageImportResult result;
    ImportStats stats;
    std::string error;
    PipelineOptions options;
    options.guessed_up = guessed_up;
    if (!import_mesh(std::move(mesh), name, options, simplifier, result.text, stats, error)) {
        result.what = PageImport::Refused;
        result.text.clear();
        result.message = what + ": " + error + ".";
        // The hint hangs on the words "needs simplifying" in run_pipeline's refusal for want of a
        // simplifier: reword that message there and this branch silently stops matching. Any other
        // refusal keeps just the error.
        if (!simplifier && stats.input_triangles > 0 && error.find("needs simplifying") != std::string::npos) {
            result.message += " This copy of the page cannot simplify models (it has no meshoptimizer): "
                              "glintorb-import does (glintorb-import '" + name +
                              "' smaller.plg), and the page shows what it writes.";
        }
        return result;
    }
    result.what = PageImport::Converted;
    result.message = what + ", converted as glintorb-import converts it: ";
    // simplified_from stays 0 unless the attempt that fitted went through the simplifier. The
    // vertex count that follows is taken after crease splitting, so it can exceed the number of
    // vertices in the input.
    if (stats.simplified_from > 0) {
        result.message += "simplified from " + std::to_string(stats.simplified_from) + " triangles, ";
    }
    result.message += std::to_string(stats.output_vertices) + " vertices, " + std::to_string(stats.output_triangles) +
                      " triangles.";
    return result;
}

}  // namespace

PageImportResult page_import(const std::string& file, const std::string& name, Simplifier simplifier) {
    Mesh mesh;
    ImportStats stats;
    OldPlgDialect dialect;
    std::string error;
    // A failed read and a strict dialect both return the default result, whose `what` is AsItIs,
    // with empty text and message; the reader's `error` is dropped here.
    if (!read_old_plg(file, mesh, stats, error, &dialect) || dialect.strict()) return PageImportResult{};
    return convert(std::move(mesh), name, name + ": old PLG (" + dialect.describe() + ")", UpAxis::PlusY, simplifier);
}

// Unlike page_import this has no AsItIs outcome: the result is either Converted or Refused.
PageImportResult page_import_mesh(Mesh mesh, const std::string& name, const std::string& format, UpAxis guessed_up,
                                  Simplifier simplifier) {
    return convert(std::move(mesh), name, name + ": " + format, guessed_up, simplifier);
}
