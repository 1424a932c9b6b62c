// The projection and culling both views draw with: visibility and depths of every vertex, the
// culling rule in triangle order, screen positions of the kept triangles' corners; and the
// start of a frame's dirty band.
#include <cstring>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/projection.h"
#include "render/render.h"

namespace {

// project_and_cull's scratch: each vertex's depth D from the first pass, and whether a kept
// triangle has it as a corner.
int64_t vertex_depth[MAXVERTICES];
unsigned char vertex_used[MAXVERTICES];

}  // namespace

uint32_t project_and_cull(bool with_depth, uint32_t* drawn) {
    const FrameView view;
    const uint32_t vertices = totalvertex, triangles = polys;

    // Depth and visibility of every vertex: the culling rule needs them all.
    for (uint32_t i = 0; i < vertices; i++) {
        const int32_t* v = vertex + 3 * i;
        const int64_t D = view.depth(v);
        vertex_depth[i] = D;
        visible[i] = D > 0 ? 1 : 0;
        if (with_depth) Zdepth[i] = squared_distance(view.ex, view.ey, view.ez, v);
    }

    // The culling rule, in triangle order; appending without a branch, as about half the
    // triangles of a closed model face away in no order a predictor could follow.
    std::memset(vertex_used, 0, vertices);
    uint32_t kept = 0;
    for (uint32_t k = 0; k < triangles; k++) {
        const unsigned char keep = triangle_drawn(k) ? 1 : 0;
        drawn[kept] = k;
        kept += keep;
        const int32_t* w = wpoly + 3 * k;
        vertex_used[w[0]] |= keep;
        vertex_used[w[1]] |= keep;
        vertex_used[w[2]] |= keep;
    }

    // Screen positions of the kept triangles' corners, all in front of the eye.
    for (uint32_t i = 0; i < vertices; i++) {
        if (vertex_used[i] == 0) continue;
        const int32_t* v = vertex + 3 * i;
        trans[2 * i] = screen_coordinate(view.centre_x, view.right(v), vertex_depth[i]);
        trans[2 * i + 1] = screen_coordinate(view.centre_y, view.down(v), vertex_depth[i]);
    }
    return kept;
}

void worker_range(uint32_t index, uint32_t count, uint32_t total, uint32_t& from, uint32_t& to) {
    from = uint32_t(uint64_t(total) * index / count);
    to = uint32_t(uint64_t(total) * (index + 1) / count);
}

void project_range(bool with_depth, uint32_t from, uint32_t to) {
    const FrameView view;
    for (uint32_t i = from; i < to; i++) {
        const int32_t* v = vertex + 3 * i;
        const int64_t D = view.depth(v);
        if (D > 0) {
            trans[2 * i] = screen_coordinate(view.centre_x, view.right(v), D);
            trans[2 * i + 1] = screen_coordinate(view.centre_y, view.down(v), D);
            visible[i] = 1;
        } else {
            visible[i] = 0;
        }
        if (with_depth) Zdepth[i] = squared_distance(view.ex, view.ey, view.ez, v);
    }
}

uint32_t cull_range(uint32_t from, uint32_t to, uint32_t* kept) {
    uint32_t n = 0;
    for (uint32_t k = from; k < to; k++) {
        kept[n] = k;
        n += triangle_drawn(k) ? 1 : 0;
    }
    return n;
}

void reset_band() {
    oldtopy = topy;
    oldbottomy = bottomy;
    topy = int32_t(screen->Height);
    bottomy = 0;
}
