// The solid view: projection with depths, culling, the farthest-first sort and the fill of
// every surviving triangle with the environment-mapped filler.
#include <algorithm>
#include <cstdlib>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/depthsort.h"
#include "render/envmap.h"
#include "render/render.h"
#include "render/workers.h"

// poly_Zdepth holds two int32 per surviving triangle: the depth key, then the triangle's
// number. qsort compares keys only: descending, so the farthest triangle comes first. Equal
// keys may come out in either order.
int sort_function(const void* p, const void* q) {
    const int32_t a = *static_cast<const int32_t*>(p);
    const int32_t b = *static_cast<const int32_t*>(q);
    if (a > b) return -1;
    if (a < b) return 1;
    return 0;
}

namespace {

uint32_t drawn[MAXPOLYS];   // this frame's surviving triangles, ascending

// In triangle order, the entries {sum of the corners' Zdepth, k} of survivors drawn[0..count)
// at poly_Zdepth entry `at` on. Each Zdepth is at most ZDEPTH_LIMIT (a third of INT32_MAX),
// so the sum never wraps.
void gather_keys(const uint32_t* kept, uint32_t count, uint32_t at) {
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t k = kept[n];
        const int32_t* w = wpoly + 3 * k;
        poly_Zdepth[2 * (at + n)] = Zdepth[w[0]] + Zdepth[w[1]] + Zdepth[w[2]];
        poly_Zdepth[2 * (at + n) + 1] = int32_t(k);
    }
}

// ---- The frame drawn by several workers ------------------------------------------------------
//
// Each worker projects a range of the vertices and culls a range of the triangles; the kept
// ones are gathered in triangle order (each worker's range after those of the workers before
// it) and sorted as drawpolys sorts them; each sorted triangle's corners are set out once.
// Then every worker draws the whole sorted list, in order, into a band of rows of its own:
// each pixel is written by one worker, by the same triangles in the same order as on one
// thread, so the frame is the same byte for byte (GouraudFill_Tri_band, render/envmap.h).

// Below this many triangles the projection, culling and sort stay on the calling thread:
// for them the workers' meeting points would cost more than the work.
constexpr uint32_t PARALLEL_GEOMETRY_MIN = 512;

// A sorted triangle's corners, as fill_sorted builds them, and the rows a band must hold to
// draw it: first..end - 1, the triangle's rows within the frame, or for one that draws no row
// (zero height, or beyond the frame's top or bottom) the one frame row nearest its top, so
// that exactly one band still widens the dirty band by it.
struct SortedTriangle {
    SCRVERT corner[3];
    int32_t first, end;
};
SortedTriangle sorted_triangles[MAXPOLYS];

struct SolidFrame {
    bool geometry;                       // the workers project, cull and sort
    uint32_t survivors;                  // entries of poly_Zdepth
    uint32_t kept[WORKERS_MAX];          // each worker's survivors from its range of triangles
    int32_t first[WORKERS_MAX], end[WORKERS_MAX];   // rows each worker's share of triangles needs
    FillBand band[WORKERS_MAX];
};
SolidFrame solid;

void set_out(uint32_t n, int32_t& first, int32_t& end) {
    SortedTriangle& t = sorted_triangles[n];
    const int32_t* w = wpoly + 3 * poly_Zdepth[2 * n + 1];
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    for (int c = 0; c < 3; c++) {
        const int32_t j = w[c];
        t.corner[c] = SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]};
        top = std::min(top, t.corner[c].y);
        bottom = std::max(bottom, t.corner[c].y);
    }
    t.first = std::clamp(top, 0, CLIPBOTTOM - 1);
    t.end = std::max(std::min(bottom, CLIPBOTTOM), t.first + 1);
    first = std::min(first, t.first);
    end = std::max(end, t.end);
}

void solid_job(uint32_t w, uint32_t workers, void*) {
    uint32_t from, to;
    if (solid.geometry) {
        worker_range(w, workers, totalvertex, from, to);
        project_range(true, from, to);
        workers_sync();
        worker_range(w, workers, polys, from, to);
        solid.kept[w] = cull_range(from, to, drawn + from);
        workers_sync();
        uint32_t at = 0, survivors = 0;
        for (uint32_t i = 0; i < workers; i++) {
            if (i < w) at += solid.kept[i];
            survivors += solid.kept[i];
        }
        gather_keys(drawn + from, solid.kept[w], at);
        workers_sync();
        if (w == 0) {
            sort_depths(poly_Zdepth, survivors);
            solid.survivors = survivors;
        }
        workers_sync();
    }

    const uint32_t survivors = solid.survivors;
    worker_range(w, workers, survivors, from, to);
    int32_t first = INT32_MAX, end = INT32_MIN;
    for (uint32_t n = from; n < to; n++) set_out(n, first, end);
    solid.first[w] = first;
    solid.end[w] = end;
    workers_sync();

    // The bands split the rows the frame's triangles need evenly; the first band reaches up
    // to row 0 and the last down to the frame's bottom, so together they hold every row.
    for (uint32_t i = 0; i < workers; i++) {
        first = std::min(first, solid.first[i]);
        end = std::max(end, solid.end[i]);
    }
    FillBand& band = solid.band[w];
    band = FillBand{};
    band.topy = int32_t(screen->Height);
    band.bottomy = 0;
    if (first >= end) return;   // nothing to draw
    const int64_t rows = int64_t(end) - first;
    band.first_row = w == 0 ? 0 : int32_t(first + rows * w / workers);
    band.end_row = w + 1 == workers ? CLIPBOTTOM : int32_t(first + rows * (w + 1) / workers);
    for (uint32_t n = 0; n < survivors; n++) {
        SortedTriangle& t = sorted_triangles[n];
        if (t.end <= band.first_row || t.first >= band.end_row) continue;
        POLY p{{&t.corner[0], &t.corner[1], &t.corner[2]}};
        GouraudFill_Tri_band(&p, band);
    }
}

void drawpolys_parallel() {
    // The band restarts before the workers widen it; nothing before the fill reads it.
    reset_band();
    solid.geometry = polys >= PARALLEL_GEOMETRY_MIN;
    if (!solid.geometry) {
        const uint32_t survivors = project_and_cull(true, drawn);
        gather_keys(drawn, survivors, 0);
        sort_depths(poly_Zdepth, survivors);
        solid.survivors = survivors;
    }
    workers_run(solid_job, nullptr);
    const uint32_t workers = workers_count();
    for (uint32_t w = 0; w < workers; w++) {
        topy = std::min(topy, solid.band[w].topy);
        bottomy = std::max(bottomy, solid.band[w].bottomy);
    }
}

}  // namespace

// Called by the loop once per solid frame, after setup_view and rotate_katheta. The plain
// version (render/reference.cpp) draws every frame the same, pixel for pixel, and so does
// every number of workers.
void drawpolys() {
    if (workers_count() > 1 && CLIPBOTTOM > 0) {
        drawpolys_parallel();
        return;
    }
    const uint32_t survivors = project_and_cull(true, drawn);
    gather_keys(drawn, survivors, 0);

    // Farthest first, as qsort with sort_function orders them (ties in triangle order).
    sort_depths(poly_Zdepth, survivors);

    fill_sorted(survivors, GouraudFill_Tri);
}

void fill_sorted(uint32_t survivors, void (*fill)(POLY*)) {
    // The band restarts after the sort and before the first fill.
    reset_band();

    // One triangle record on the stack, refilled for every triangle: corners in the order
    // i0, i1, i2 with their screen positions and this frame's map positions.
    SCRVERT corner[3];
    POLY triangle{{&corner[0], &corner[1], &corner[2]}};
    for (uint32_t n = 0; n < survivors; n++) {
        const int32_t* w = wpoly + 3 * poly_Zdepth[2 * n + 1];
        for (int c = 0; c < 3; c++) {
            const int32_t j = w[c];
            corner[c] = SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]};
        }
        fill(&triangle);
    }
}
