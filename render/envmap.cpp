// The environment-mapped triangle filler: vertex sort, rejection, band, edge set-up with
// clipping, and the row loop that writes texels of `map` into the frame buffer.
#include "render/envmap.h"

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"

int SCANSIZ;
int CLIPTOP;
int CLIPBOTTOM;
int YADDtable[YADD_ROWS];

int64_t led, red;
int64_t lcdx, lcdy;
int64_t hscx, hscy;

void initgour(int scansiz, int clipbottom) {
    // The row table has YADD_ROWS entries (the largest mode has 768 rows). A taller frame is
    // clamped to the table, so no row past the table is ever addressed or drawn.
    if (clipbottom > YADD_ROWS) clipbottom = YADD_ROWS;
    CLIPTOP = 0;
    CLIPBOTTOM = clipbottom;
    SCANSIZ = scansiz;
    for (int r = 0; r < clipbottom; r++) YADDtable[r] = r * scansiz;
}

namespace {

// A whole number n in 16.16. Formed in 64 bits, the shift never wraps; for |n| < 32768 it is
// the 32-bit n << 16.
constexpr int64_t fix(int64_t n) { return n * 65536; }

// The change per row of a quantity going from `from` at a corner to `to` at a corner `rows`
// rows further down, in 16.16: ((to - from) << 16) / rows, truncated toward zero. The 32-bit
// form wraps once |to - from| reaches 32768 (a wide edge, an x difference up to 65535); this
// one holds it, and is equal to the 32-bit form everywhere else.
inline int64_t slope(int32_t to, int32_t from, int64_t rows) {
    return fix(int64_t(to) - from) / rows;
}

// The integer part of a 16.16 value: the arithmetic shift right by 16.
inline int64_t whole(int64_t f) { return f >> 16; }

// The texel at 16.16 map position (u, v): the map byte at 256 * v + u of the integer parts.
//
// The row loop guards only against integer parts above 255, and only after a step; a row's
// first pixel, the one-pixel case and the repeated last pixel are read unguarded, the map
// positions of rotate_katheta can be -1, and stepping along a row can take u or v below 0.
// Every read therefore clamps both integer parts to 0..255: a position off the map shows the
// map's nearest edge texel, which is what the neighbouring pixels show, so the picture has no
// visible seam or gap, and no read leaves `map`. The early end of a row past 255 is untouched.
inline unsigned char texel(int64_t u, int64_t v) {
    int64_t iu = whole(u), iv = whole(v);
    iu = iu < 0 ? 0 : (iu > 255 ? 255 : iu);
    iv = iv < 0 ? 0 : (iv > 255 ? 255 : iv);
    return map[(iv << 8) + iu];
}

// Writes one row's span, columns xl..xr (0 <= xl < SCANSIZ, xr < SCANSIZ) of the row starting
// at `row`, with u, v the map position at column xl and du, dv the steps per pixel.
//
// hcdx and hcdy are the current pixel's u and v. They are locals rather than module state:
// a store through the frame-buffer pointer may alias any global, so module-level ones would be
// reloaded and stored again for every pixel of this, the innermost loop.
void span_reference(unsigned char* row, int64_t xl, int64_t xr, int64_t u, int64_t v,
                    int64_t du, int64_t dv) {
    unsigned char* pixel = row + xl;
    // A span of one column, or an empty one (xl > xr after clipping): one pixel at xl.
    if (xr - xl <= 1) {
        *pixel = texel(u, v);
        return;
    }
    int64_t hcdx = u, hcdy = v;
    unsigned char last = 0;
    for (int64_t n = xr - xl; n > 0; n--) {
        last = texel(hcdx, hcdy);
        *pixel++ = last;
        hcdx += du;
        hcdy += dv;
        // The early end: the row stops as soon as a step takes u or v past the map's last
        // texel (255), before the pixel at the new position is written.
        if (whole(hcdy) > 255 || whole(hcdx) > 255) return;
    }
    // The repeated last pixel: column xr takes the texel of column xr - 1, so a row covers
    // xl..xr with its last two pixels equal, and a two-column span writes only column xl.
    *pixel = last;
}

// The span writer GouraudFill_Tri draws with: the same pixels as span_reference, with the
// per-pixel work cut to one map read and one store wherever that cannot change a pixel.
//
// u and v are linear along the row, so over the pixels read (0..n - 1) and the positions the
// early end tests (1..n) they take their extremes at the ends. When the first and the last
// pixel read lie on the map (integer parts 0 or more) and neither the first position nor the
// one a step past the last reaches 256, no read needs a clamp and the early end cannot fire:
// the row is written straight, with its repeated last pixel. Every other row, near the map's
// edges or past them, goes through span_reference itself.
void span_fast(unsigned char* row, int64_t xl, int64_t xr, int64_t u, int64_t v, int64_t du,
               int64_t dv) {
    const int64_t n = xr - xl;
    if (n <= 1) {
        row[xl] = texel(u, v);
        return;
    }
    constexpr int64_t PAST_MAP = int64_t(256) << 16;
    const int64_t u_last = u + (n - 1) * du, v_last = v + (n - 1) * dv;
    if (u < 0 || v < 0 || u_last < 0 || v_last < 0 || u >= PAST_MAP || v >= PAST_MAP ||
        u_last + du >= PAST_MAP || v_last + dv >= PAST_MAP) {
        span_reference(row, xl, xr, u, v, du, dv);
        return;
    }
    // Every position of the row lies in 0 .. 2^24 - 1, so 32-bit steps are exact here.
    unsigned char* __restrict pixel = row + xl;
    const unsigned char* __restrict texels = map;
    uint32_t hcdx = uint32_t(u), hcdy = uint32_t(v);
    const uint32_t step_u = uint32_t(du), step_v = uint32_t(dv);
    for (int64_t i = 0; i < n; i++) {
        pixel[i] = texels[((hcdy >> 8) & 0xFF00) | (hcdx >> 16)];
        hcdx += step_u;
        hcdy += step_v;
    }
    pixel[n] = pixel[n - 1];
}

// The three corners by row: top T, middle M, bottom B. The order of the tests decides the
// ties; three equal rows give T = P2, M = P1, B = P0.
struct ByRow {
    const SCRVERT *T, *M, *B;
};

ByRow sort_corners_reference(const SCRVERT* p0, const SCRVERT* p1, const SCRVERT* p2) {
    if (p1->y > p0->y) {
        if (p2->y > p0->y) {
            if (p2->y > p1->y) return {p0, p1, p2};
            return {p0, p2, p1};
        }
        return {p2, p0, p1};
    }
    if (p2->y > p1->y) {
        if (p2->y > p0->y) return {p1, p0, p2};
        return {p1, p2, p0};
    }
    return {p2, p1, p0};
}

// The same decisions looked up from all three tests' outcomes at once: small triangles come
// in every orientation, and a branch per test would be mispredicted about half the time.
// Index bit 0: P1.y > P0.y, bit 1: P2.y > P0.y, bit 2: P2.y > P1.y; entries T, M, B as corner
// numbers (indices 2 and 5 are contradictions and cannot occur).
ByRow sort_corners_fast(const SCRVERT* p0, const SCRVERT* p1, const SCRVERT* p2) {
    static constexpr unsigned char ORDER[8][3] = {
        {2, 1, 0}, {2, 0, 1}, {2, 1, 0}, {0, 2, 1}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2},
    };
    const unsigned order = unsigned(p1->y > p0->y) | unsigned(p2->y > p0->y) << 1 |
                           unsigned(p2->y > p1->y) << 2;
    const SCRVERT* corners[3] = {p0, p1, p2};
    return {corners[ORDER[order][0]], corners[ORDER[order][1]], corners[ORDER[order][2]]};
}

// What one run of rows steps per row: the two edges' x and the left edge's u and v.
struct Edges {
    int64_t left, right;   // x change per row, 16.16
    int64_t du, dv;        // u and v change per row along the left edge, 16.16
};

// The row loop: `count` rows from row `first` down, starting from led, red, lcdx, lcdy, which
// it leaves stepped past the last row. Rows are addressed through YADDtable only when there
// is a row to draw (first may be CLIPBOTTOM then), later rows by adding SCANSIZ.
//
// The edges are stepped in locals and written back once at the end: a pixel store may alias
// any global as far as the compiler knows, so stepping the globals themselves would reload and
// store all four on every row.
template <auto span>
void run_rows(int64_t first, int64_t count, const Edges& e) {
    if (count <= 0) return;
    unsigned char* row = w_screen + YADDtable[first];
    const int64_t last_column = SCANSIZ - 1;
    const int64_t stride = SCANSIZ;
    const int64_t du = hscx, dv = hscy;
    int64_t left = led, right = red, left_u = lcdx, left_v = lcdy;
    for (; count > 0; count--) {
        int64_t xl = whole(left), xr = whole(right);
        if (!(xl > last_column || xr < 0)) {
            int64_t u = left_u, v = left_v;
            if (xl < 0) {
                u += -xl * du;
                v += -xl * dv;
                xl = 0;
            }
            if (xr > last_column) xr = last_column;
            span(row, xl, xr, u, v, du, dv);
        }
        left += e.left;
        right += e.right;
        left_u += e.du;
        left_v += e.dv;
        row += stride;
    }
    led = left;
    red = right;
    lcdx = left_u;
    lcdy = left_v;
}

// Rows of a run that ends on `bottom` (exclusive) after the bottom clip.
inline int64_t bottom_clip(int64_t count, int32_t bottom) {
    return bottom > CLIPBOTTOM ? count - (int64_t(bottom) - CLIPBOTTOM) : count;
}

// Whether n fits the integer part of a 16.16 value, a signed 16-bit number.
inline bool fits_16(int32_t n) { return n >= -32768 && n <= 32767; }

// Rows of a top at row `top` that lie above the frame, 0 when it starts inside.
inline int64_t rows_above_frame(int32_t top) { return top < CLIPTOP ? int64_t(CLIPTOP) - top : 0; }

// Starts the edges `s` rows below their top: the left edge, which carries u and v, from
// `left`, the right edge from column right_x.
inline void start_edges(const SCRVERT* left, int32_t right_x, int64_t s, const Edges& e) {
    led = fix(left->x) + s * e.left;
    red = fix(right_x) + s * e.right;
    lcdx = fix(left->u) + s * e.du;
    lcdy = fix(left->v) + s * e.dv;
}

template <auto span, auto sort_corners>
void fill_triangle(POLY* p) {
    const SCRVERT* p0 = p->p[0];
    const SCRVERT* p1 = p->p[1];
    const SCRVERT* p2 = p->p[2];

    const ByRow sorted = sort_corners(p0, p1, p2);
    const SCRVERT* T = sorted.T;
    const SCRVERT* M = sorted.M;
    const SCRVERT* B = sorted.B;

    // Rejection; the band stays as it is. A top exactly on row CLIPBOTTOM passes and draws
    // no row.
    if (T->y > CLIPBOTTOM || B->y < CLIPTOP) return;
    if (p0->x < 0 && p1->x < 0 && p2->x < 0) return;
    if (p0->x >= SCANSIZ && p1->x >= SCANSIZ && p2->x >= SCANSIZ) return;
    if (!fits_16(p0->x) || !fits_16(p1->x) || !fits_16(p2->x)) return;
    // Map positions must fit a 16.16 integer part as the columns do. rotate_katheta gives
    // -1..255; this keeps every product below within 64 bits for any other caller.
    if (!fits_16(p0->u) || !fits_16(p1->u) || !fits_16(p2->u) || !fits_16(p0->v) ||
        !fits_16(p1->v) || !fits_16(p2->v)) {
        return;
    }

    // Widen the band before anything can stop the drawing, so a triangle of zero height or
    // of negative middle width still counts. The band never names a row below the frame.
    if (T->y < 0) {
        topy = 0;
    } else if (T->y < topy) {
        topy = T->y;
    }
    const int32_t lowest = B->y < CLIPBOTTOM - 1 ? B->y : CLIPBOTTOM - 1;
    if (lowest > bottomy) bottomy = lowest;

    if (B->y == T->y) return;

    // Row differences are formed in 64 bits: projected rows can lie up to about 1.6e9 on
    // either side of the frame, and their difference would wrap in 32 bits.
    const int64_t rowsTB = int64_t(B->y) - T->y;
    const int64_t rowsTM = int64_t(M->y) - T->y;
    const int64_t rowsMB = int64_t(B->y) - M->y;
    const int64_t dxTB = slope(B->x, T->x, rowsTB);
    const int64_t duTB = slope(B->u, T->u, rowsTB);
    const int64_t dvTB = slope(B->v, T->v, rowsTB);
    int64_t dxMB = 0, duMB = 0, dvMB = 0;   // the lower half; empty when B.y = M.y
    if (rowsMB != 0) {
        dxMB = slope(B->x, M->x, rowsMB);
        duMB = slope(B->u, M->u, rowsMB);
        dvMB = slope(B->v, M->v, rowsMB);
    }

    // Products s * slope below never exceed the slope's own numerator ((dx) << 16 at most
    // 65535 * 65536), because a clip distance s is never more than the rows of its edge.

    if (rowsTM == 0) {
        // Flat top: both top corners on row T.y; the left edge runs from the left one to B,
        // the right edge from the right one to B, for all rows. No start bias here.
        const SCRVERT* L = M->x > T->x ? T : M;
        const SCRVERT* R = M->x > T->x ? M : T;
        const Edges e{slope(B->x, L->x, rowsTB), slope(B->x, R->x, rowsTB),
                      slope(B->u, L->u, rowsTB), slope(B->v, L->v, rowsTB)};
        const int64_t width = int64_t(R->x) - L->x;
        hscx = width == 0 ? 0 : fix(int64_t(R->u) - L->u) / width;
        hscy = width == 0 ? 0 : fix(int64_t(R->v) - L->v) / width;
        const int64_t s = rows_above_frame(T->y);
        start_edges(L, R->x, s, e);
        run_rows<span>(T->y + s, bottom_clip(rowsTB - s, B->y), e);
        return;
    }

    // General case: M below T. M lies left of the long edge T->B when that edge's slope is
    // the greater; then the left edge changes at M, otherwise the right one does.
    const int64_t dxTM = slope(M->x, T->x, rowsTM);
    const bool m_left = dxTB > dxTM;

    // Row gradients, measured on row M.y between M and the long edge. The width carries 2
    // more than the distance on both sides; a negative width (a thin sliver whose long edge
    // crosses M after truncation) is not drawn, though the band is already widened.
    const int64_t xL = T->x + (rowsTM * dxTB >> 16);
    const int64_t uL = fix(T->u) + rowsTM * duTB;
    const int64_t vL = fix(T->v) + rowsTM * dvTB;
    const int64_t w = m_left ? xL - M->x + 2 : M->x - xL + 2;
    if (w < 0) return;
    if (w == 0) {
        hscx = 0;
        hscy = 0;
    } else if (m_left) {
        hscx = (uL - fix(M->u)) / w;
        hscy = (vL - fix(M->v)) / w;
    } else {
        hscx = (fix(M->u) - uL) / w;
        hscy = (fix(M->v) - vL) / w;
    }

    const Edges lower = m_left ? Edges{dxMB, dxTB, duMB, dvMB} : Edges{dxTB, dxMB, duTB, dvTB};

    if (M->y < CLIPTOP) {
        // The upper half is wholly above the frame: start with the lower half on row CLIPTOP,
        // the edge from M advanced by s1 rows, the long edge by s0.
        const int64_t s1 = int64_t(CLIPTOP) - M->y;
        const int64_t s0 = int64_t(CLIPTOP) - T->y;
        if (m_left) {
            led = fix(M->x) + s1 * dxMB;
            red = fix(T->x) + s0 * dxTB;
            lcdx = fix(M->u) + s1 * duMB;
            lcdy = fix(M->v) + s1 * dvMB;
        } else {
            led = fix(T->x) + s0 * dxTB;
            red = fix(M->x) + s1 * dxMB;
            lcdx = fix(T->u) + s0 * duTB;
            lcdy = fix(T->v) + s0 * dvTB;
        }
        run_rows<span>(CLIPTOP, bottom_clip(rowsMB - s1, B->y), lower);
        return;
    }

    // The upper half, T.y to M.y - 1; a middle corner below the frame cuts it at the frame's
    // bottom and drops the lower half.
    int64_t count = rowsTM;
    bool lower_half = rowsMB != 0;
    if (M->y > CLIPBOTTOM) {
        count = int64_t(CLIPBOTTOM) - T->y;
        lower_half = false;
    }
    const Edges upper = m_left ? Edges{dxTM, dxTB, slope(M->u, T->u, rowsTM),
                                       slope(M->v, T->v, rowsTM)}
                               : Edges{dxTB, dxTM, duTB, dvTB};
    const int64_t s = rows_above_frame(T->y);
    start_edges(T, T->x, s, upper);
    // The start bias: an unclipped top's right edge starts just under half a pixel right of
    // T (32767 in 16.16), on this path only; clipped tops and flat tops start without it.
    if (s == 0) red += 32767;
    const int64_t first = T->y + s;
    count -= s;
    run_rows<span>(first, count, upper);

    // The lower half continues from where the upper half's stepping left the edges (they are
    // not reset at M), on the row after the upper half's last.
    if (lower_half) run_rows<span>(first + count, bottom_clip(rowsMB, B->y), lower);
}

}  // namespace

void GouraudFill_Tri_reference(POLY* p) { fill_triangle<span_reference, sort_corners_reference>(p); }

void GouraudFill_Tri(POLY* p) { fill_triangle<span_fast, sort_corners_fast>(p); }
