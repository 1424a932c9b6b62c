// The wireframe view: the edges of every drawn triangle as lines of colour 255, each clipped
// to the frame with the Cohen-Sutherland algorithm before the display kit's VESALine draws it.
#include "display/limits.h"
#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/render.h"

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
}  // namespace

// The plain version (render/reference.cpp) draws every frame the same, pixel for pixel.
void drawwirepolys() {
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
