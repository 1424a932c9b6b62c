// The web page's import module (built with emscripten, run in a worker of the page): the
// page hands it a picked PLG file, or a model its reader (assimp built for the web) read,
// and gets back what page_import decided. Where the page's build has meshoptimizer's header
// (GLINTORB_PAGE_SIMPLIFY), models beyond the program's limits are simplified as
// glintorb-import simplifies them (meshoptimizer itself is the page's, see web_meshopt.cpp).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "tools/import/page_import.h"
#include "tools/import/reader.h"
#if GLINTORB_PAGE_SIMPLIFY
#include "tools/import/simplify.h"
#endif

namespace {

#if GLINTORB_PAGE_SIMPLIFY
constexpr Simplifier SIMPLIFIER = simplify;
#else
constexpr Simplifier SIMPLIFIER = nullptr;
#endif

// Off when the worker could not load the page's meshoptimizer: models beyond the limits are
// then refused with the message that points to glintorb-import.
bool simplifier_loaded = true;

Simplifier simplifier() { return simplifier_loaded ? SIMPLIFIER : nullptr; }

PageImportResult last;

int answer() { return last.what == PageImport::AsItIs ? 0 : last.what == PageImport::Converted ? 1 : 2; }

}  // namespace

extern "C" {

// Decides about the `size` bytes at `data`, the PLG file called `name`: 0 the program reads
// them as they are, 1 converted (web_import_text), 2 refused (web_import_message says why).
int web_import(const char* data, size_t size, const char* name) {
    last = page_import(std::string(data, size), name, simplifier());
    return answer();
}

// A model read from the file called `name` in the format called `format`: `vertex_count`
// x, y, z at `positions`, `triangle_count` triangles of three vertex numbers at `triangles`
// (counter-clockwise outward; each below vertex_count); `lower_ext` is the name's extension in
// lower case, which says the up axis. Answers as web_import does (never 0).
int web_import_mesh(const float* positions, size_t vertex_count, const uint32_t* triangles, size_t triangle_count,
                    const char* name, const char* format, const char* lower_ext) {
    Mesh mesh;
    mesh.positions.assign(positions, positions + 3 * vertex_count);
    mesh.triangles.assign(triangles, triangles + 3 * triangle_count);
    last = page_import_mesh(std::move(mesh), name, format, up_of_extension(lower_ext), simplifier());
    return answer();
}

// The worker has no meshoptimizer (its script could not be loaded).
void web_import_without_simplifier() { simplifier_loaded = false; }

// The most triangles the page's reader takes in (glintorb-import's reader's bound).
size_t web_import_max_triangles() { return MAX_READ_TRIANGLES; }

const char* web_import_text() { return last.text.data(); }
size_t web_import_text_size() { return last.text.size(); }
const char* web_import_message() { return last.message.c_str(); }

}  // extern "C"
