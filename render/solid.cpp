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
// into poly_Zdepth. Each Zdepth is at most ZDEPTH_LIMIT (a third of INT32_MAX), so the sum
// never wraps.
void gather_keys(const uint32_t* kept, uint32_t count) {
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t k = kept[n];
        const int32_t* w = wpoly + 3 * k;
        poly_Zdepth[2 * n] = Zdepth[w[0]] + Zdepth[w[1]] + Zdepth[w[2]];
        poly_Zdepth[2 * n + 1] = int32_t(k);
    }
}

// ---- The frame drawn by several workers ------------------------------------------------------
//
// Each worker projects a range of the vertices, then culls a range of the triangles and sets
// out each one it keeps: its corners, once, and its depth word (depthsort.h) in the list of
// every band of rows it reaches. Then each band, taken by one worker at a time, sorts its own
// triangles farthest first and draws them into its rows alone. A band's list comes in
// triangle order (the workers' lists in worker order, each in its range's order), so its
// sort leaves it in the order the whole frame's sort gives to those triangles: each pixel is
// written by the same triangles in the same order as on one thread, and the frame is the same
// byte for byte (GouraudFill_Tri_band, render/filler.h). No sort of the whole frame waits
// between the two: two meeting points a frame.

// Below this many triangles the projection and culling stay on the calling thread: for them
// the workers' meeting point would cost more than the work.
constexpr uint32_t PARALLEL_GEOMETRY_MIN = 512;

// Each kept triangle's corners, as fill_sorted builds them, by triangle number.
SCRVERT triangle_corners[MAXPOLYS][3];

// More bands than workers, taken by the workers one after another as each finishes one: a
// band of many pixels or a worker kept off its core for a while then costs the frame less.
constexpr uint32_t BANDS_PER_WORKER = 2;
constexpr uint32_t BANDS_MAX = WORKERS_MAX * BANDS_PER_WORKER;

// The bands' lists of depth words: for worker w and band b, the kept triangles of w's share
// that b draws, in triangle order, at band_words + w's region + b's offset. Worker w's region
// starts at (its share's first item) * bands and has room for each item of its share in every
// band.
uint64_t band_words[size_t(MAXPOLYS) * BANDS_MAX];

// A band's triangles gathered from every worker's list and sorted: room for every kept
// triangle, and the sort's scratch, for each worker.
uint64_t band_sorted[WORKERS_MAX][2][MAXPOLYS];

struct SolidFrame {
    bool geometry;                       // the workers project and cull
    uint32_t survivors;                  // else: the kept triangles, drawn[0..survivors)
    uint32_t bands;
    int32_t band_first[BANDS_MAX + 1];                 // band b: rows band_first[b..b+1)
    uint8_t band_at_row[YADD_ROWS];                    // the band holding each frame row
    uint32_t list_at[WORKERS_MAX][BANDS_MAX];          // [worker][band]: first entry
    uint32_t list_count[WORKERS_MAX][BANDS_MAX];       // [worker][band]: entries
    std::atomic<uint32_t> next_band;                   // the next band no worker has taken
    FillBand band[BANDS_MAX];
};
SolidFrame solid;

// Sets out kept triangles kept[0..count) of worker w, whose share of items starts at `first`
// and holds `share` of them, into the bands' lists. A triangle goes to every band holding one
// of its rows within the frame; one that draws no row (zero height, or beyond the frame's top
// or bottom) to the band of the frame row nearest its top, so that exactly one band still
// widens the dirty band by it.
void set_out(uint32_t w, const uint32_t* kept, uint32_t count, uint32_t first, uint32_t share, uint32_t bands) {
    uint64_t* region = band_words + size_t(first) * bands;
    // Counted here and stored at the end: the counts of the workers side by side share cache
    // lines.
    uint32_t listed[BANDS_MAX] = {};
    for (uint32_t b = 0; b < bands; b++) solid.list_at[w][b] = uint32_t(first * bands + b * share);
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t k = kept[n];
        SCRVERT* corner = triangle_corners[k];
        const int32_t* wp = wpoly + 3 * k;
        int32_t top = INT32_MAX, bottom = INT32_MIN;
        for (int c = 0; c < 3; c++) {
            const int32_t j = wp[c];
            corner[c] = SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]};
            top = std::min(top, corner[c].y);
            bottom = std::max(bottom, corner[c].y);
        }
        // Each Zdepth is at most ZDEPTH_LIMIT (a third of INT32_MAX), so the sum never wraps.
        const uint64_t word = depth_word(Zdepth[wp[0]] + Zdepth[wp[1]] + Zdepth[wp[2]], k);
        const int32_t from_row = std::clamp(top, 0, CLIPBOTTOM - 1);
        const int32_t last_row = std::max(std::min(bottom, CLIPBOTTOM) - 1, from_row);
        for (uint32_t b = solid.band_at_row[from_row], end = solid.band_at_row[last_row]; b <= end; b++) {
            region[b * share + listed[b]++] = word;
        }
    }
    for (uint32_t b = 0; b < bands; b++) solid.list_count[w][b] = listed[b];
}

// Gathers band b's words from every worker's list, in worker order, into `words`; returns
// their count.
uint32_t gather_band(uint32_t b, uint32_t workers, uint64_t* words) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < workers; i++) {
        const uint64_t* list = band_words + solid.list_at[i][b];
        const uint32_t listed = solid.list_count[i][b];
        for (uint32_t e = 0; e < listed; e++) words[count + e] = list[e];
        count += listed;
    }
    return count;
}

void solid_job(uint32_t w, uint32_t workers, void*) {
    uint32_t from, to, count;
    const uint32_t bands = solid.bands;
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
    set_out(w, drawn + from, count, from, to - from, bands);
    workers_sync();

    uint64_t* words = band_sorted[w][0];
    for (uint32_t b; (b = solid.next_band.fetch_add(1, std::memory_order_relaxed)) < bands;) {
        const uint32_t listed = gather_band(b, workers, words);
        sort_depth_words(words, band_sorted[w][1], listed);
        // Drawn with the band's state on this worker's own stack, and stored once it is done:
        // the state changes with every row, and the bands side by side in `solid` share cache
        // lines.
        FillBand band{};
        band.first_row = solid.band_first[b];
        band.end_row = solid.band_first[b + 1];
        band.topy = int32_t(screen->Height);
        band.bottomy = 0;
        for (uint32_t e = 0; e < listed; e++) {
            SCRVERT* corner = triangle_corners[depth_word_triangle(words[e])];
            POLY p{{&corner[0], &corner[1], &corner[2]}};
            GouraudFill_Tri_band(&p, band);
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
    for (uint32_t b = 0; b < bands; b++) {
        for (int32_t r = solid.band_first[b]; r < solid.band_first[b + 1]; r++) solid.band_at_row[r] = uint8_t(b);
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
    if (!solid.geometry) solid.survivors = project_and_cull(true, drawn);
    workers_run(solid_job, nullptr, workers);
    for (uint32_t b = 0; b < solid.bands; b++) {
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
        for (int c = 0; c < 3; c++) {
            const int32_t j = w[c];
            corner[c] = SCRVERT{trans[2 * j], trans[2 * j + 1], kkauetox[j], kkauetoy[j]};
        }
        fill(&triangle);
    }
}
