// The solid view: projection with depths, culling, the farthest-first sort and the fill of
// every surviving triangle with the environment-mapped filler.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/bands.h"
#include "render/depthsort.h"
#include "render/filler.h"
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

// Triangle k's depth key: the sum of its corners' Zdepth. Each Zdepth is at most ZDEPTH_LIMIT
// (a third of INT32_MAX), so the sum never wraps.
inline int32_t depth_key(uint32_t k) {
    const int32_t* w = wpoly + 3 * k;
    return Zdepth[w[0]] + Zdepth[w[1]] + Zdepth[w[2]];
}

// Vertex j as a corner for the filler: its screen position and this frame's map position.
inline SCRVERT screen_corner(int32_t j) { return SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]}; }

// In triangle order, the entries {depth key, k} of survivors drawn[0..count) into poly_Zdepth.
void gather_keys(const uint32_t* kept, uint32_t count) {
    for (uint32_t n = 0; n < count; n++) {
        poly_Zdepth[2 * n] = depth_key(kept[n]);
        poly_Zdepth[2 * n + 1] = int32_t(kept[n]);
    }
}

// ---- The frame drawn by several workers ------------------------------------------------------
//
// Each worker projects a range of the vertices, then culls a range of the triangles and sets
// out each one it keeps: its corners and depth key, once, and its number in the list of every
// band of rows it reaches. Then each band, taken by one worker at a time, sorts its own
// triangles farthest first and draws them into its rows alone. A band's list comes in
// triangle order (the workers' lists in worker order, each in its range's order), so its
// sort leaves it in the order the whole frame's sort gives to those triangles: each pixel is
// written by the same triangles in the same order as on one thread, and the frame is the same
// byte for byte (GouraudFill_Tri_band, render/filler.h). No sort of the whole frame waits
// between the two: two meeting points a frame.

// Below this many triangles the projection and culling stay on the calling thread: for them
// the workers' meeting point would cost more than the work.
constexpr uint32_t PARALLEL_GEOMETRY_MIN = 512;

// Each kept triangle's corners, as fill_sorted builds them, and its depth key, by triangle
// number; the bands' lists (band_items) hold the numbers.
SCRVERT triangle_corners[MAXPOLYS][3];
int32_t triangle_keys[MAXPOLYS];

// A band's triangles gathered from every worker's list and sorted: room for every kept
// triangle, and the sort's scratch, for each worker.
uint64_t band_sorted[WORKERS_MAX][2][MAXPOLYS];

struct SolidFrame {
    bool geometry;                       // the workers project and cull
    uint32_t survivors;                  // else: the kept triangles, drawn[0..survivors)
    RowBands rows;
    std::atomic<uint32_t> next_band;                   // the next band no worker has taken
    FillBand band[BANDS_MAX];
};
SolidFrame solid;

// Sets out kept triangles kept[0..count) of worker w, whose share of items starts at `first`
// and holds `share` of them, into the bands' lists. A triangle goes to every band holding one
// of its rows within the frame; one that draws no row (zero height, or beyond the frame's top
// or bottom) to the band of the frame row nearest its top, so that exactly one band still
// widens the dirty band by it.
void set_out(uint32_t w, const uint32_t* kept, uint32_t count, uint32_t first, uint32_t share) {
    BandLists<uint32_t, MAXPOLYS>::Writer lists(band_items, w, first, share, solid.rows.count);
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t k = kept[n];
        SCRVERT* corner = triangle_corners[k];
        const int32_t* wp = wpoly + 3 * k;
        int32_t top = INT32_MAX, bottom = INT32_MIN;
        for (int c = 0; c < 3; c++) {
            corner[c] = screen_corner(wp[c]);
            top = std::min(top, corner[c].y);
            bottom = std::max(bottom, corner[c].y);
        }
        triangle_keys[k] = depth_key(k);
        const int32_t from_row = std::clamp(top, 0, CLIPBOTTOM - 1);
        const int32_t last_row = std::max(std::min(bottom, CLIPBOTTOM) - 1, from_row);
        for (uint32_t b = solid.rows.at_row[from_row], end = solid.rows.at_row[last_row]; b <= end; b++) {
            lists.add(b, k);
        }
    }
    lists.finish();
}

// A band reads its triangles' corners in depth order, all over triangle_corners, and most of
// them were set out by other workers: each would be a wait for another core's cache. They are
// asked for this many triangles ahead.
constexpr uint32_t PREFETCH_AHEAD = 8;

void solid_job(uint32_t w, uint32_t workers, void*) {
    uint32_t from, to, count;
    const uint32_t bands = solid.rows.count;
    if (solid.geometry) {
        worker_range(w, workers, totalvertex, from, to);
        project_range(true, from, to);
        workers_sync();
        worker_range(w, workers, polys, from, to);
        count = cull_range(from, to, drawn + from);
    } else {
        worker_range(w, workers, solid.survivors, from, to);
        count = to - from;
    }
    set_out(w, drawn + from, count, from, to - from);
    workers_sync();

    uint64_t* words = band_sorted[w][0];
    for (uint32_t b; (b = solid.next_band.fetch_add(1, std::memory_order_relaxed)) < bands;) {
        uint32_t listed = 0;
        band_items.for_each(b, workers, [&](uint32_t k) { words[listed++] = depth_word(triangle_keys[k], k); });
        sort_depth_words(words, band_sorted[w][1], listed);
        // Drawn with the band's state on this worker's own stack, and stored once it is done:
        // the state changes with every row, and the bands side by side in `solid` share cache
        // lines.
        FillBand band{};
        band.first_row = solid.rows.first[b];
        band.end_row = solid.rows.first[b + 1];
        band.topy = int32_t(screen->Height);
        band.bottomy = 0;
        for (uint32_t e = 0; e < listed; e++) {
            if (e + PREFETCH_AHEAD < listed) {
                // Both cache lines a corner record may straddle.
                const auto* ahead = reinterpret_cast<const char*>(triangle_corners[depth_word_triangle(words[e + PREFETCH_AHEAD])]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + sizeof(SCRVERT[3]) - 1);
            }
            SCRVERT* corner = triangle_corners[depth_word_triangle(words[e])];
            POLY p{{&corner[0], &corner[1], &corner[2]}};
            GouraudFill_Tri_band(&p, band);
        }
        solid.band[b] = band;
    }
}

// Whether the frame is worth the workers' meeting points (several microseconds each): a model
// of many triangles, or one that covered many pixels in the previous frame. A small model on a
// small screen draws faster on one thread; the frame is the same either way.
constexpr int64_t PARALLEL_PIXELS_MIN = 100000;
bool worth_sharing() {
    if (polys >= PARALLEL_GEOMETRY_MIN) return true;
    return bottomy >= topy && (int64_t(bottomy) - topy + 1) * SCANSIZ >= PARALLEL_PIXELS_MIN;
}

void drawpolys_parallel(uint32_t workers) {
    solid.rows.split(workers, CLIPBOTTOM);
    solid.next_band.store(0, std::memory_order_relaxed);
    // The band restarts before the workers widen it; nothing before the fill reads it.
    reset_band();
    solid.geometry = polys >= PARALLEL_GEOMETRY_MIN;
    if (!solid.geometry) solid.survivors = project_and_cull(true, drawn);
    workers_run(solid_job, nullptr, workers);
    for (uint32_t b = 0; b < solid.rows.count; b++) {
        topy = std::min(topy, solid.band[b].topy);
        bottomy = std::max(bottomy, solid.band[b].bottomy);
    }
}

// The frame on the calling thread alone.
void drawpolys_alone() {
    const uint32_t survivors = project_and_cull(true, drawn);
    gather_keys(drawn, survivors);

    // Farthest first, as qsort with sort_function orders them (ties in triangle order).
    sort_depths(poly_Zdepth, survivors);

    fill_sorted(survivors, GouraudFill_Tri);
}

}  // namespace

// Called by the loop once per solid frame, after setup_view and rotate_katheta. The plain
// version (render/reference.cpp) draws every frame the same, pixel for pixel, and so does
// every number of workers.
void drawpolys() {
    if (workers_count() > 1 && CLIPBOTTOM > 0 && worth_sharing()) {
        workers_draw_frame(WORKER_FRAME_SOLID, drawpolys_alone, drawpolys_parallel);
        return;
    }
    drawpolys_alone();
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
        for (int c = 0; c < 3; c++) corner[c] = screen_corner(w[c]);
        fill(&triangle);
    }
}
