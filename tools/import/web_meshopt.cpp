// meshoptimizer's simplifier for the web page's import module: meshopt_simplify as simplify.cpp
// calls it, answered by the page's copy of meshoptimizer (npm's meshoptimizer, its
// MeshoptSimplifier loaded into the import's worker before this module runs). The page's build
// has only meshoptimizer's header, so simplify.cpp is the same code in both imports.
#include <emscripten/emscripten.h>

#include <meshoptimizer.h>

#include <cstddef>

// The simplified corners written at `destination`; their count, or -1 when the page has no
// simplifier (the worker could not load it). Options and the resulting error are not used by
// the import.
EM_JS(int, page_meshopt_simplify,
      (unsigned* destination, const unsigned* indices, int index_count, const float* positions, int vertex_count,
       int stride_bytes, int target_index_count, float target_error),
      {
          if (typeof MeshoptSimplifier === 'undefined' || !MeshoptSimplifier.supported) return -1;
          const corners = HEAPU32.slice(indices >> 2, (indices >> 2) + index_count);
          const floats = stride_bytes >> 2;
          const xyz = HEAPF32.slice(positions >> 2, (positions >> 2) + vertex_count * floats);
          // The page's simplifier takes errors up to 1 (the model's whole size), which leaves
          // the same room as the import's unbounded error for any target it asks for.
          const [result] = MeshoptSimplifier.simplify(corners, xyz, floats, target_index_count, Math.min(target_error, 1));
          HEAPU32.set(result, destination >> 2);
          return result.length;
      });

extern "C" size_t meshopt_simplify(unsigned int* destination, const unsigned int* indices, size_t index_count,
                                   const float* vertex_positions, size_t vertex_count, size_t vertex_positions_stride,
                                   size_t target_index_count, float target_error, unsigned int options,
                                   float* result_error) {
    (void)options;
    if (result_error) *result_error = 0;
    int count = page_meshopt_simplify(destination, indices, int(index_count), vertex_positions, int(vertex_count),
                                      int(vertex_positions_stride), int(target_index_count), target_error);
    // Without a simplifier nothing is taken away, and the import says the model cannot be
    // brought down.
    if (count < 0) {
        for (size_t i = 0; i < index_count; i++) destination[i] = indices[i];
        return index_count;
    }
    return size_t(count);
}
