// The wireframe view: the edges of every drawn triangle as lines of colour 255, each clipped
// to the frame with the Cohen-Sutherland algorithm before the display kit's VESALine draws it.
#include <algorithm>
#include <atomic>

#include "display/limits.h"
#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/bands.h"
#include "render/render.h"
#include "render/workers.h"

namespace {

// The colour of every edge. Passed as a char, so VESALine receives it sign-extended (-1) and
// stores its low byte, 255.
constexpr char WIRE_COLOUR = char(255);

// trunc(a * b / d), the clipping intersection's offset from the start point; see
// clip_segment for why a * b fits 64 bits and why the result lies between 0 and a.
int64_t clip_offset(int64_t a, int64_t b, int64_t d) {
    return a * b / d;
}

}  // namespace

void code(long x, long y, char* c) {
    char outcode = 0;
    if (x < 0) {
        outcode |= OUT_LEFT;
    } else if (x > MAXX) {
        outcode |= OUT_RIGHT;
    }
    if (y < 0) {
        outcode |= OUT_TOP;
    } else if (y > MAXY) {
        outcode |= OUT_BOTTOM;
    }
    *c = outcode;
}

// Cohen-Sutherland with the program's own order of sides (left, right, bottom, top) and its
// intersection formulas, always based on the current first endpoint (x1, y1). The
// coordinates are 32-bit screen positions; the working values are 64-bit.
//
// Why the products are exact. A clip moves the first endpoint while it is outside, else the
// second, and only when the other endpoint is not beyond the same side. The factor b of
// clip_offset is the distance from (x1 or y1) to the frame line: when the first endpoint
// moves it is outside that line, |b| <= 2^31 (-x1, x1 - MAXX, y1 - MAXY or -y1 with a 32-bit
// x1, y1 and MAXX, MAXY >= 0); when the second moves the first is inside the frame and
// |b| <= max(MAXX, MAXY) < 2^31. The factor a is a difference of two 32-bit values,
// |a| <= 2^32 - 1. So |a b| < 2^63 and the quotient, truncated toward zero, is the one the
// 32-bit formula gives whenever its product does not overflow.
//
// Why the loop ends and every accepted segment lies in the frame. The frame line lies between
// the two endpoints (one is beyond it, the other not), so |b| <= |d| and the new coordinate,
// start + a b / d, lies between the endpoints' (truncation keeps it there): every new
// point lies in the box spanned by the two current endpoints, so the boxes only shrink and all
// values stay 32-bit. After a clip against, say, the left side both endpoints have x >= 0,
// so no later point is ever left again; each of the four sides is thus clipped at most once,
// and after at most four clips the loop accepts or rejects. It accepts only when both
// outcodes are 0, that is with both endpoints inside 0..MAXX by 0..MAXY.
bool clip_segment(int32_t& ax, int32_t& ay, int32_t& bx, int32_t& by) {
    if (MAXX < 0 || MAXY < 0) return false;   // no frame to draw into
    int64_t x1 = ax, y1 = ay, x2 = bx, y2 = by;
    char c1, c2;
    code(long(x1), long(y1), &c1);
    code(long(x2), long(y2), &c2);
    for (;;) {
        if (c1 == 0 && c2 == 0) break;
        if ((c1 & c2) != 0) return false;   // both beyond the same side
        const bool first = c1 != 0;         // the first endpoint moves while it is outside
        const char oc = first ? c1 : c2;
        int64_t x, y;
        if (oc & OUT_LEFT) {
            x = 0;
            y = y1 + clip_offset(y2 - y1, 0 - x1, x2 - x1);
        } else if (oc & OUT_RIGHT) {
            x = MAXX;
            y = y1 + clip_offset(y2 - y1, MAXX - x1, x2 - x1);
        } else if (oc & OUT_BOTTOM) {
            y = MAXY;
            x = x1 + clip_offset(x2 - x1, MAXY - y1, y2 - y1);
        } else {
            y = 0;
            x = x1 + clip_offset(x2 - x1, 0 - y1, y2 - y1);
        }
        if (first) {
            x1 = x;
            y1 = y;
            code(long(x1), long(y1), &c1);
        } else {
            x2 = x;
            y2 = y;
            code(long(x2), long(y2), &c2);
        }
    }
    ax = int32_t(x1);
    ay = int32_t(y1);
    bx = int32_t(x2);
    by = int32_t(y2);
    return true;
}

void mvgaline(long x1, long y1, long x2, long y2, char colour) {
    // The arguments are 32-bit screen positions; a wider value (only a direct caller can pass
    // one) is first held at the int32 ends, where the clipper's proof holds.
    int32_t ax = hold_int32(x1), ay = hold_int32(y1), bx = hold_int32(x2), by = hold_int32(y2);
    // Both endpoints inside (most edges of a model in view): the clipper would keep them as
    // they are.
    const bool inside = ax >= 0 && ax <= MAXX && bx >= 0 && bx <= MAXX && ay >= 0 && ay <= MAXY &&
                        by >= 0 && by <= MAXY;
    if (!inside && !clip_segment(ax, ay, bx, by)) return;
    screen->VESALine(ax, ay, bx, by, int(static_cast<signed char>(colour)));
    // Both rows lie within 0..MAXY, so the band stays inside the frame.
    const int32_t top = ay < by ? ay : by;
    const int32_t bottom = ay < by ? by : ay;
    if (top < topy) topy = top;
    if (bottom > bottomy) bottomy = bottom;
}

namespace {

uint32_t drawn[MAXPOLYS];   // this frame's drawn triangles, ascending

// ---- The frame drawn by several workers ------------------------------------------------------
//
// Each worker projects a range of the vertices, then culls a range of the triangles, clips the
// three edges of each kept one to the frame exactly as mvgaline does and lists the triangle in
// every band of rows its edges reach (render/bands.h); then each band, taken by one worker at a
// time, draws the edges of its triangles that reach it, in the order they were listed, plotting
// only its own rows (VESALineRows). Each pixel is thus written by one worker, by the same lines
// in the same order as on one thread, so the frame is the same byte for byte. The segments are
// clipped to the whole frame, never to a band: clipping to a smaller rectangle would move the
// endpoints by a different rounding and change the lines' pixels.

// Below this many triangles the frame is drawn on the calling thread alone.
constexpr uint32_t PARALLEL_GEOMETRY_MIN = 512;

// One edge after clipping, inside the frame, or `drawn` false when nothing of it is: edge e of
// triangle k at 3k + e. The bands' lists (band_items) hold the triangles whose accepted edges
// reach them.
struct Segment {
    int32_t x1, y1, x2, y2;
    bool drawn;
};
Segment segments[3 * MAXPOLYS];

struct WireFrame {
    RowBands rows;
    std::atomic<uint32_t> next_band;                 // the next band no worker has taken
    int32_t top[WORKERS_MAX], bottom[WORKERS_MAX];   // rows each worker's accepted edges reach
};
WireFrame wire_frame;

// Clips the three edges of triangle k and lists it in the bands its accepted edges reach;
// widens top/bottom by them.
void set_out_edges(uint32_t k, BandLists<uint32_t, MAXPOLYS>::Writer& lists, int32_t& top, int32_t& bottom) {
    const int32_t* corner[3] = {trans + 2 * wpoly[3 * k], trans + 2 * wpoly[3 * k + 1],
                                trans + 2 * wpoly[3 * k + 2]};
    int32_t first = INT32_MAX, last = INT32_MIN;
    for (int e = 0; e < 3; e++) {
        const int32_t* a = corner[e];
        const int32_t* b = corner[(e + 1) % 3];
        Segment& s = segments[3 * k + e];
        s = {a[0], a[1], b[0], b[1], true};
        const bool inside = s.x1 >= 0 && s.x1 <= MAXX && s.x2 >= 0 && s.x2 <= MAXX && s.y1 >= 0 &&
                            s.y1 <= MAXY && s.y2 >= 0 && s.y2 <= MAXY;
        if (!inside && !clip_segment(s.x1, s.y1, s.x2, s.y2)) {
            s.drawn = false;
            continue;
        }
        first = std::min({first, s.y1, s.y2});
        last = std::max({last, s.y1, s.y2});
    }
    if (first > last) return;   // no edge accepted
    top = std::min(top, first);
    bottom = std::max(bottom, last);
    const uint8_t* at_row = wire_frame.rows.at_row;
    for (uint32_t band = at_row[first], end = at_row[last]; band <= end; band++) lists.add(band, k);
}

void wire_job(uint32_t w, uint32_t workers, void*) {
    uint32_t from, to;
    worker_range(w, workers, totalvertex, from, to);
    project_range(false, from, to);
    workers_sync();
    worker_range(w, workers, polys, from, to);
    const uint32_t* kept = drawn + from;
    const uint32_t count = cull_range(from, to, drawn + from);
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    BandLists<uint32_t, MAXPOLYS>::Writer lists(band_items, w, from, to - from, wire_frame.rows.count);
    for (uint32_t n = 0; n < count; n++) set_out_edges(kept[n], lists, top, bottom);
    lists.finish();
    wire_frame.top[w] = top;
    wire_frame.bottom[w] = bottom;
    workers_sync();

    const int colour = int(static_cast<signed char>(WIRE_COLOUR));
    for (uint32_t b; (b = wire_frame.next_band.fetch_add(1, std::memory_order_relaxed)) < wire_frame.rows.count;) {
        const int32_t band_first = wire_frame.rows.first[b], band_end = wire_frame.rows.first[b + 1];
        band_items.for_each(b, workers, [&](uint32_t k) {
            for (const Segment* s = segments + 3 * k; s < segments + 3 * k + 3; s++) {
                if (!s->drawn || std::max(s->y1, s->y2) < band_first || std::min(s->y1, s->y2) >= band_end) continue;
                screen->VESALineRows(s->x1, s->y1, s->x2, s->y2, colour, band_first, band_end);
            }
        });
    }
}

void drawwirepolys_parallel(uint32_t workers) {
    // Split by the previous frame's band, before reset_band starts this frame's.
    wire_frame.rows.split(workers, MAXY + 1);
    wire_frame.next_band.store(0, std::memory_order_relaxed);
    reset_band();
    workers_run(wire_job, nullptr, workers);
    for (uint32_t w = 0; w < workers; w++) {
        if (wire_frame.top[w] > wire_frame.bottom[w]) continue;   // nothing accepted
        topy = std::min(topy, wire_frame.top[w]);
        bottomy = std::max(bottomy, wire_frame.bottom[w]);
    }
}

// The frame on the calling thread alone.
void drawwirepolys_alone() {
    const uint32_t count = project_and_cull(false, drawn);
    reset_band();
    // No depth order and no hidden-line removal beyond back-face culling: an edge shared by
    // two drawn triangles is drawn twice, onto the same pixels.
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t k = drawn[n];
        const int32_t* p0 = trans + 2 * wpoly[3 * k];
        const int32_t* p1 = trans + 2 * wpoly[3 * k + 1];
        const int32_t* p2 = trans + 2 * wpoly[3 * k + 2];
        mvgaline(p0[0], p0[1], p1[0], p1[1], WIRE_COLOUR);
        mvgaline(p1[0], p1[1], p2[0], p2[1], WIRE_COLOUR);
        mvgaline(p2[0], p2[1], p0[0], p0[1], WIRE_COLOUR);
    }
}

}  // namespace

// The plain version (render/reference.cpp) draws every frame the same, pixel for pixel, and
// so does every number of workers.
void drawwirepolys() {
    // Lines are cheap to draw: only a model of many triangles is worth the workers' meeting
    // points.
    if (workers_count() > 1 && MAXY >= 0 && MAXY < FRAME_MAX_ROWS && MAXX >= 0 && polys >= PARALLEL_GEOMETRY_MIN) {
        workers_draw_frame(WORKER_FRAME_WIRE, drawwirepolys_alone, drawwirepolys_parallel);
        return;
    }
    drawwirepolys_alone();
}

