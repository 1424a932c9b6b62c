// The solid view: projection with depths, culling, the farthest-first sort and the fill of
// every surviving triangle with the environment-mapped filler.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "display/vesalib.h"
#include "driver/driver.h"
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
// thread, so the frame is the same byte for byte (GouraudFill_Tri_band, render/filler.h).

// Below this many triangles the projection, culling and sort stay on the calling thread:
// for them the workers' meeting points would cost more than the work.
constexpr uint32_t PARALLEL_GEOMETRY_MIN = 512;

// A sorted triangle's corners, as fill_sorted builds them.
SCRVERT sorted_corners[MAXPOLYS][3];

// More bands than workers, taken by the workers one after another as each finishes one: a
// band of many pixels or a worker kept off its core for a while then costs the frame less.
constexpr uint32_t BANDS_PER_WORKER = 2;
constexpr uint32_t BANDS_MAX = WORKERS_MAX * BANDS_PER_WORKER;

// The bands' lists: for worker w and band b, the sorted triangles of w's share that b draws,
// in list order, at band_lists + w's region + b's offset. Worker w's region starts at
// (its first sorted triangle) * bands and has room for each of its triangles in every band.
uint32_t band_lists[size_t(MAXPOLYS) * BANDS_MAX];

struct SolidFrame {
    bool geometry;                       // the workers project, cull and sort
    uint32_t survivors;                  // entries of poly_Zdepth
    uint32_t kept[WORKERS_MAX];          // each worker's survivors from its range of triangles
    uint32_t bands;
    int32_t band_first[BANDS_MAX + 1];                 // band b: rows band_first[b..b+1)
    uint32_t list_at[WORKERS_MAX][BANDS_MAX];          // [worker][band]: first entry
    uint32_t list_count[WORKERS_MAX][BANDS_MAX];       // [worker][band]: entries
    std::atomic<uint32_t> next_band;                   // the next band no worker has taken
    FillBand band[BANDS_MAX];
};
SolidFrame solid;

// The band holding frame row r (0 <= r < CLIPBOTTOM): the last whose first row is at most r.
inline uint32_t band_of(int32_t r, uint32_t bands) {
    return uint32_t(std::upper_bound(solid.band_first + 1, solid.band_first + bands, r) - (solid.band_first + 1));
}

// Sets out sorted triangles from..to - 1 of worker w and sorts them into the bands' lists. A
// triangle goes to every band holding one of its rows within the frame; one that draws no row
// (zero height, or beyond the frame's top or bottom) to the band of the frame row nearest its
// top, so that exactly one band still widens the dirty band by it.
void set_out(uint32_t w, uint32_t from, uint32_t to, uint32_t bands) {
    uint32_t* region = band_lists + size_t(from) * bands;
    const uint32_t share = to - from;
    // Counted here and stored at the end: the counts of the workers side by side share cache
    // lines.
    uint32_t count[BANDS_MAX] = {};
    for (uint32_t b = 0; b < bands; b++) solid.list_at[w][b] = uint32_t(from * bands + b * share);
    for (uint32_t n = from; n < to; n++) {
        SCRVERT* corner = sorted_corners[n];
        const int32_t* wp = wpoly + 3 * poly_Zdepth[2 * n + 1];
        int32_t top = INT32_MAX, bottom = INT32_MIN;
        for (int c = 0; c < 3; c++) {
            const int32_t j = wp[c];
            corner[c] = SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]};
            top = std::min(top, corner[c].y);
            bottom = std::max(bottom, corner[c].y);
        }
        const int32_t first = std::clamp(top, 0, CLIPBOTTOM - 1);
        const int32_t last = std::max(std::min(bottom, CLIPBOTTOM) - 1, first);
        for (uint32_t b = band_of(first, bands); b < bands && solid.band_first[b] <= last; b++) {
            region[b * share + count[b]++] = n;
        }
    }
    for (uint32_t b = 0; b < bands; b++) solid.list_count[w][b] = count[b];
}

void solid_job(uint32_t w, uint32_t workers, void*) {
    uint32_t from, to;
    const uint32_t bands = solid.bands;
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
        // The keys are counted for the sort as they are gathered, and each worker sets out the
        // sorted triangles the sort leaves final in its hands.
        gather_keys(drawn + from, solid.kept[w], at);
        sort_shared_count(w, poly_Zdepth, at, at + solid.kept[w]);
        workers_sync();
        sort_shared_place(w, workers, poly_Zdepth, survivors, at, at + solid.kept[w], from, to);
    } else {
        worker_range(w, workers, solid.survivors, from, to);
    }
    set_out(w, from, to, bands);
    workers_sync();

    // Each band taken draws its lists from every worker's share, in worker order: the sorted
    // order.
    for (uint32_t b; (b = solid.next_band.fetch_add(1, std::memory_order_relaxed)) < bands;) {
        // Drawn with the band's state on this worker's own stack, and stored once it is done:
        // the state changes with every row, and the bands side by side in `solid` share cache
        // lines.
        FillBand band{};
        band.first_row = solid.band_first[b];
        band.end_row = solid.band_first[b + 1];
        band.topy = int32_t(screen->Height);
        band.bottomy = 0;
        for (uint32_t i = 0; i < workers; i++) {
            const uint32_t* list = band_lists + solid.list_at[i][b];
            const uint32_t count = solid.list_count[i][b];
            for (uint32_t e = 0; e < count; e++) {
                SCRVERT* corner = sorted_corners[list[e]];
                POLY p{{&corner[0], &corner[1], &corner[2]}};
                GouraudFill_Tri_band(&p, band);
            }
        }
        solid.band[b] = band;
    }
}

// The bands split the previous frame's band of rows evenly (the picture moves little from one
// frame to the next), the first band reaching up to row 0 and the last down to the frame's
// bottom, so that together they hold every row; with no previous band to go by, the whole
// frame is split.
void split_rows(uint32_t bands) {
    int64_t top = topy, end = int64_t(bottomy) + 1;
    if (end - top < int64_t(bands)) {
        top = 0;
        end = CLIPBOTTOM;
    }
    for (uint32_t b = 0; b <= bands; b++) solid.band_first[b] = int32_t(top + (end - top) * b / bands);
    solid.band_first[0] = 0;
    solid.band_first[bands] = CLIPBOTTOM;
    for (uint32_t b = 1; b < bands; b++) {
        solid.band_first[b] = std::clamp(solid.band_first[b], 0, CLIPBOTTOM);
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
    solid.bands = workers * BANDS_PER_WORKER;
    solid.next_band.store(0, std::memory_order_relaxed);
    split_rows(solid.bands);
    // The band restarts before the workers widen it; nothing before the fill reads it.
    reset_band();
    solid.geometry = polys >= PARALLEL_GEOMETRY_MIN;
    if (!solid.geometry) {
        const uint32_t survivors = project_and_cull(true, drawn);
        gather_keys(drawn, survivors, 0);
        sort_depths(poly_Zdepth, survivors);
        solid.survivors = survivors;
    }
    workers_run(solid_job, nullptr, workers);
    for (uint32_t b = 0; b < solid.bands; b++) {
        topy = std::min(topy, solid.band[b].topy);
        bottomy = std::max(bottomy, solid.band[b].bottomy);
    }
}

// The frame on the calling thread alone.
void drawpolys_alone() {
    const uint32_t survivors = project_and_cull(true, drawn);
    gather_keys(drawn, survivors, 0);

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
        for (int c = 0; c < 3; c++) {
            const int32_t j = w[c];
            corner[c] = SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]};
        }
        fill(&triangle);
    }
}
