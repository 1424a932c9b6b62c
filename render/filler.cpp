// The environment-mapped triangle filler: vertex sort, rejection, band, edge set-up with
// clipping, and the row loop that writes texels of `map` into the frame buffer.
#include "render/filler.h"

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "render/vector_span.h"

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
// at `row`, with u, v the map position at column xl and du, dv the steps per pixel: pixel by
// pixel, every read clamped and the early end tested, for the rows span_fast hands over.
//
// hcdx and hcdy are the current pixel's u and v. They are locals rather than module state:
// a store through the frame-buffer pointer may alias any global, so module-level ones would be
// reloaded and stored again for every pixel of this, the innermost loop.
void span_guarded(unsigned char* row, int64_t xl, int64_t xr, int64_t u, int64_t v,
                  int64_t du, int64_t dv) {
    unsigned char* pixel = row + xl;
    // A span of one or two columns (xr - xl <= 1), or an empty one (xl > xr after clipping):
    // one pixel, at xl. A two-column span thus writes only its left column.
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

// Rows of at least this many pixels go to the vector span writer where the processor has one;
// on shorter rows its set-up costs more than it saves. The rows of a detailed model are nearly
// all shorter, so the plain loop is laid out as the usual case.
constexpr int64_t VECTOR_SPAN_MIN = 32;
const bool vector_spans = span_vector_ready();

// The span writer GouraudFill_Tri draws with: the same pixels as span_guarded, with the
// per-pixel work cut to one map read and one store wherever that cannot change a pixel.
//
// u and v are linear along the row, so over the pixels read (0..n - 1) and the positions the
// early end tests (1..n) they take their extremes at the ends. When the first and the last
// pixel read lie on the map (integer parts 0 or more) and neither the first position nor the
// one a step past the last reaches 256, no read needs a clamp and the early end cannot fire:
// the row is written straight, with its repeated last pixel. Every other row, near the map's
// edges or past them, goes through span_guarded itself.
[[gnu::always_inline]] inline void span_fast(unsigned char* row, int64_t xl, int64_t xr, int64_t u, int64_t v, int64_t du,
               int64_t dv) {
    const int64_t n = xr - xl;
    if (n <= 1) {   // one or two columns, or empty: one pixel at xl, as span_guarded
        row[xl] = texel(u, v);
        return;
    }
    constexpr int64_t PAST_MAP = int64_t(256) << 16;
    const int64_t u_last = u + (n - 1) * du, v_last = v + (n - 1) * dv;
    if (u < 0 || v < 0 || u_last < 0 || v_last < 0 || u >= PAST_MAP || v >= PAST_MAP ||
        u_last + du >= PAST_MAP || v_last + dv >= PAST_MAP) {
        span_guarded(row, xl, xr, u, v, du, dv);
        return;
    }
    // Every position of the row lies in 0 .. 2^24 - 1, so 32-bit steps are exact here.
    unsigned char* __restrict pixel = row + xl;
    const unsigned char* __restrict texels = map;
    uint32_t hcdx = uint32_t(u), hcdy = uint32_t(v);
    const uint32_t step_u = uint32_t(du), step_v = uint32_t(dv);
    if (n >= VECTOR_SPAN_MIN && vector_spans) [[unlikely]] {
        span_vector(pixel, n, hcdx, hcdy, step_u, step_v);
    } else {
        for (int64_t i = 0; i < n; i++) {
            pixel[i] = texels[((hcdy >> 8) & 0xFF00) | (hcdx >> 16)];
            hcdx += step_u;
            hcdy += step_v;
        }
    }
    pixel[n] = pixel[n - 1];
}

// The three corners by row: top T, middle M, bottom B.
struct ByRow {
    const SCRVERT *T, *M, *B;
};

// The tests P1.y > P0.y, then P2.y > P0.y or P2.y > P1.y, decide the order and the ties
// (three equal rows give T = P2, M = P1, B = P0); the order is looked up from all three tests'
// outcomes at once: small triangles come in every orientation, and a branch per test would be
// mispredicted about half the time.
// Index bit 0: P1.y > P0.y, bit 1: P2.y > P0.y, bit 2: P2.y > P1.y; entries T, M, B as corner
// numbers (indices 2 and 5 are contradictions and cannot occur).
[[gnu::always_inline]] inline ByRow sort_corners_fast(const SCRVERT* p0, const SCRVERT* p1, const SCRVERT* p2) {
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

// The row loop: `count` rows from row `first` down, starting from the state's led, red, lcdx,
// lcdy, which it leaves stepped past the last row; with count <= 0 it draws nothing and leaves
// them as they are. The first row is addressed through YADDtable, later rows by adding
// SCANSIZ. With no row to draw, `first` need not be a row of the table (it is CLIPBOTTOM for a
// top exactly on the frame's bottom, or a row below the triangle in a band under it), so the
// table is read only once there is a row.
//
// The edges are stepped in locals and written back once at the end: a pixel store may alias
// any global as far as the compiler knows, so stepping the state itself would reload and
// store all four on every row.
template <auto span, class State>
[[gnu::noinline]] void run_rows(State& st, int64_t first, int64_t count, const Edges& e) {
    if (count <= 0) return;
    unsigned char* row = w_screen + YADDtable[first];
    const int64_t last_column = SCANSIZ - 1;
    const int64_t stride = SCANSIZ;
    const int64_t du = st.hscx, dv = st.hscy;
    int64_t left = st.led, right = st.red, left_u = st.lcdx, left_v = st.lcdy;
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
    st.led = left;
    st.red = right;
    st.lcdx = left_u;
    st.lcdy = left_v;
}

// Rows of a run that ends on `bottom` (exclusive) after the bottom clip.
inline int64_t bottom_clip(int64_t count, int32_t bottom) {
    return bottom > CLIPBOTTOM ? count - (int64_t(bottom) - CLIPBOTTOM) : count;
}

// Whether n fits the integer part of a 16.16 value, a signed 16-bit number.
inline bool fits_16(int32_t n) { return n >= -32768 && n <= 32767; }

// Rows of a top at row `top` that lie above the frame, 0 when it starts inside.
inline int64_t rows_above_frame(int32_t top) { return top < CLIPTOP ? int64_t(CLIPTOP) - top : 0; }

// Where a run's edges are on its first row: the left edge's x, u and v and the right edge's x,
// 16.16.
struct EdgeStart {
    int64_t left, right, u, v;
};

// The edges `s` rows below a run's first row: each value plus s times its step.
template <class State>
[[gnu::always_inline]] inline void start_edges(State& st, const EdgeStart& at, int64_t s, const Edges& e) {
    st.led = at.left + s * e.left;
    st.red = at.right + s * e.right;
    st.lcdx = at.u + s * e.du;
    st.lcdy = at.v + s * e.dv;
}

// The edges starting at corner `left` (which carries u and v) and at column right_x.
[[gnu::always_inline]] inline EdgeStart from_corner(const SCRVERT* left, int32_t right_x) {
    return {fix(left->x), fix(right_x), fix(left->u), fix(left->v)};
}

// A triangle's corners by row and the edges of its runs: above M (T->M and the long edge T->B,
// on the sides the middle corner decides) and below it (M->B and T->B); which side M lies on.
// What the band filler starts its runs from.
struct Runs {
    const SCRVERT *T, *M, *B;
    bool m_left;       // M lies left of the long edge
    Edges upper;       // the general case only (M.y > T.y)
    Edges lower;       // its M->B steps are 0 when the lower half is empty (B.y = M.y)
};

// The lower half's edges on row `first`, at or below M, started afresh: the edge from M
// advanced by the rows below M, the long edge by the rows below T. Where the upper half lies
// wholly above the frame, the plain filler starts the lower half so on row CLIPTOP, the band
// filler on its band's first row.
template <class State>
[[gnu::always_inline]] inline void lower_half_at(State& st, const SCRVERT* T, const SCRVERT* M, bool m_left,
                                                 const Edges& lower, int64_t first) {
    const int64_t s1 = first - M->y;   // rows below M
    const int64_t s0 = first - T->y;   // rows below T
    if (m_left) {
        st.led = fix(M->x) + s1 * lower.left;
        st.red = fix(T->x) + s0 * lower.right;
        st.lcdx = fix(M->u) + s1 * lower.du;
        st.lcdy = fix(M->v) + s1 * lower.dv;
    } else {
        st.led = fix(T->x) + s0 * lower.left;
        st.red = fix(M->x) + s1 * lower.right;
        st.lcdx = fix(T->u) + s0 * lower.du;
        st.lcdy = fix(T->v) + s0 * lower.dv;
    }
}

// ---- The filler for one band of rows ---------------------------------------------------------
//
// The same triangle drawn into rows first_row..end_row - 1 only: every run starts on its
// first row inside the band, with its edges where the plain filler's stepping has them on
// that row, so the band's pixels are the plain filler's, and a frame drawn band by band, in
// any split, is the plain filler's frame.
//
// Why a start computed by multiplication is exactly the stepped one. The plain filler starts
// a run's edges on one row (each value v0, a 64-bit integer) and adds the run's step d (a
// 64-bit integer) once per row; k rows further down a value is v0 + d + ... + d (k terms).
// Integer addition is exact as long as nothing overflows, and so that sum is v0 + k * d. No
// partial sum overflows: each lies between v0 and v0 + k * d, and both are bounded: |v0| is
// at most 2^31 + 2^32 (a 16-bit corner shifted by 16 plus one clip product at most), and
// |d| is the edge's numerator, |to - from| * 2^16 < 2^32, divided by the edge's rows n, so
// |k * d| < 2^32 * k / n. A band never starts a run more rows below its first row than the
// run's edge has, plus at most the frame's height where a run has no row in the band at all
// (k <= n + 1024): every product stays below 2^43, the lower half's sum of two such products
// too, far inside 64 bits, and the start on row r is the row's stepped value exactly.
//
// Which first row and which start: where the plain filler clips a top above the frame to row
// CLIPTOP, it starts the edges (CLIPTOP - top) steps down, the same formula with the band's
// first row for CLIPTOP. The lower half's edges on row M.y are the upper half's stepped
// M.y - T.y rows (T->M from T, with the start bias on the right when the top was not clipped),
// not the corner M itself, except when the upper half lies wholly above the frame, where the
// plain filler starts the edge from M. The start bias belongs to a top inside the frame,
// whichever band draws the rows.

// The band's rows as frame rows: band_first .. band_end - 1, within CLIPTOP..CLIPBOTTOM - 1.
inline int64_t band_first(const FillBand& st) { return st.first_row > CLIPTOP ? st.first_row : CLIPTOP; }
inline int64_t band_end(const FillBand& st) { return st.end_row < CLIPBOTTOM ? st.end_row : CLIPBOTTOM; }

inline int64_t later(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t earlier(int64_t a, int64_t b) { return a < b ? a : b; }

// Flat top: one run from the left top corner L and the right one R down to B.
template <auto span>
[[gnu::always_inline]] inline void band_flat_top(FillBand& st, const SCRVERT* L, const SCRVERT* R,
                                                 const SCRVERT* B, const Edges& e) {
    const int64_t first = later(L->y, band_first(st));
    start_edges(st, from_corner(L, R->x), first - L->y, e);
    run_rows<span>(st, first, earlier(B->y, band_end(st)) - first, e);
}

template <auto span>
[[gnu::always_inline]] inline void band_middle_above_frame(FillBand& st, const Runs& r) {
    const int64_t first = band_first(st);
    lower_half_at(st, r.T, r.M, r.m_left, r.lower, first);
    run_rows<span>(st, first, earlier(r.B->y, band_end(st)) - first, r.lower);
}

template <auto span>
[[gnu::always_inline]] inline void band_general(FillBand& st, const Runs& r) {
    const SCRVERT *T = r.T, *M = r.M;
    const int64_t bias = T->y >= CLIPTOP ? 32767 : 0;
    const int64_t first = later(T->y, band_first(st));
    const int64_t end = band_end(st);
    // A band below M has no row of the upper half: its start is not even computed there,
    // which keeps every row distance within its edge's rows.
    if (first <= M->y) {
        EdgeStart top = from_corner(T, T->x);
        top.right += bias;
        start_edges(st, top, first - T->y, r.upper);
        run_rows<span>(st, first, earlier(M->y, end) - first, r.upper);
    }

    if (r.B->y == M->y) return;
    const int64_t lower_first = later(M->y, band_first(st));
    const int64_t lower_count = earlier(r.B->y, end) - lower_first;
    if (lower_count <= 0) return;
    if (lower_first == M->y) {
        // The band holds row M.y, so the upper half has just been started and stepped down to
        // it (to first = M.y itself when it has no row here): the edges are where the lower
        // half starts, as in the plain filler.
        run_rows<span>(st, lower_first, lower_count, r.lower);
        return;
    }
    // A band below M: on row M.y the edge T->M has been stepped M.y - T.y rows from T; the
    // long edge runs on from T.
    const int64_t rows_tm = int64_t(M->y) - T->y;
    const int64_t below_m = lower_first - M->y, below_t = lower_first - T->y;
    if (r.m_left) {
        st.led = fix(T->x) + rows_tm * r.upper.left + below_m * r.lower.left;
        st.lcdx = fix(T->u) + rows_tm * r.upper.du + below_m * r.lower.du;
        st.lcdy = fix(T->v) + rows_tm * r.upper.dv + below_m * r.lower.dv;
        st.red = fix(T->x) + bias + below_t * r.lower.right;
    } else {
        st.led = fix(T->x) + below_t * r.lower.left;
        st.lcdx = fix(T->u) + below_t * r.lower.du;
        st.lcdy = fix(T->v) + below_t * r.lower.dv;
        st.red = fix(T->x) + bias + rows_tm * r.upper.right + below_m * r.lower.right;
    }
    run_rows<span>(st, lower_first, lower_count, r.lower);
}

// ---- One triangle, drawn by the plain or the band filler --------------------------------------
//
// The corner sort, the rejection, the band, the slopes and the row gradients hscx, hscy are
// one piece of code for both; each shape's runs then start as the plain filler (the whole
// frame, each run's edges started once and stepped row by row) or the band filler (`banded`,
// above) starts them. The set-up keeps its values in locals and gathers what the band filler
// needs only on its path: a record filled for both and handed on costs the plain filler,
// which draws every frame on one thread, a few per cent.
//
// Products s * slope below never exceed the slope's own numerator ((dx) << 16 at most
// 65535 * 65536) where s is a clip distance, because s is never more than the rows of its
// edge; the band filler's distances are bounded above.
template <bool banded, auto span, auto sort_corners, class State>
[[gnu::always_inline]] inline void fill_triangle(POLY* p, State& st) {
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
        st.topy = 0;
    } else if (T->y < st.topy) {
        st.topy = T->y;
    }
    const int32_t lowest = B->y < CLIPBOTTOM - 1 ? B->y : CLIPBOTTOM - 1;
    if (lowest > st.bottomy) st.bottomy = lowest;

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

    if (rowsTM == 0) {
        // Flat top: both top corners on row T.y; the left edge runs from the left one to B,
        // the right edge from the right one to B, for all rows. No start bias here. The row
        // gradients run from the left top corner to the right one.
        const SCRVERT* L = M->x > T->x ? T : M;
        const SCRVERT* R = M->x > T->x ? M : T;
        const Edges e{slope(B->x, L->x, rowsTB), slope(B->x, R->x, rowsTB),
                      slope(B->u, L->u, rowsTB), slope(B->v, L->v, rowsTB)};
        const int64_t width = int64_t(R->x) - L->x;
        st.hscx = width == 0 ? 0 : fix(int64_t(R->u) - L->u) / width;
        st.hscy = width == 0 ? 0 : fix(int64_t(R->v) - L->v) / width;
        if constexpr (banded) {
            band_flat_top<span>(st, L, R, B, e);
        } else {
            const int64_t s = rows_above_frame(T->y);
            start_edges(st, from_corner(L, R->x), s, e);
            run_rows<span>(st, T->y + s, bottom_clip(rowsTB - s, B->y), e);
        }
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
        st.hscx = 0;
        st.hscy = 0;
    } else if (m_left) {
        st.hscx = (uL - fix(M->u)) / w;
        st.hscy = (vL - fix(M->v)) / w;
    } else {
        st.hscx = (fix(M->u) - uL) / w;
        st.hscy = (fix(M->v) - vL) / w;
    }

    const Edges lower = m_left ? Edges{dxMB, dxTB, duMB, dvMB} : Edges{dxTB, dxMB, duTB, dvTB};

    if (M->y < CLIPTOP) {
        // The upper half lies wholly above the frame: the lower half alone, from the frame's
        // (or the band's) first row.
        if constexpr (banded) {
            band_middle_above_frame<span>(st, Runs{T, M, B, m_left, {}, lower});
        } else {
            lower_half_at(st, T, M, m_left, lower, CLIPTOP);
            run_rows<span>(st, CLIPTOP, bottom_clip(rowsMB - (int64_t(CLIPTOP) - M->y), B->y), lower);
        }
        return;
    }

    const Edges upper = m_left ? Edges{dxTM, dxTB, slope(M->u, T->u, rowsTM), slope(M->v, T->v, rowsTM)}
                               : Edges{dxTB, dxTM, duTB, dvTB};
    if constexpr (banded) {
        band_general<span>(st, Runs{T, M, B, m_left, upper, lower});
    } else {
        // The upper half T.y to M.y - 1, then the lower half continuing from where the upper
        // half's stepping left the edges (they are not reset at M), on the row after the upper
        // half's last. A middle corner below the frame cuts the upper half at the frame's
        // bottom and drops the lower half.
        int64_t count = rowsTM;
        bool lower_half = rowsMB != 0;
        if (M->y > CLIPBOTTOM) {
            count = int64_t(CLIPBOTTOM) - T->y;
            lower_half = false;
        }
        const int64_t s = rows_above_frame(T->y);
        start_edges(st, from_corner(T, T->x), s, upper);
        // The start bias: an unclipped top's right edge starts just under half a pixel right
        // of T (32767 in 16.16), on this path only; clipped tops and flat tops start without it.
        if (s == 0) st.red += 32767;
        const int64_t first = T->y + s;
        count -= s;
        run_rows<span>(st, first, count, upper);
        if (lower_half) run_rows<span>(st, first + count, bottom_clip(rowsMB, B->y), lower);
    }
}

// The globals as the filler's state, for the plain filler's steps that GouraudFill_Tri takes
// over the whole frame.
struct Globals {
    // Static, so that a Globals holds nothing and passing one costs nothing.
    static inline int32_t& topy = ::topy;
    static inline int32_t& bottomy = ::bottomy;
    static inline int64_t& led = ::led;
    static inline int64_t& red = ::red;
    static inline int64_t& lcdx = ::lcdx;
    static inline int64_t& lcdy = ::lcdy;
    static inline int64_t& hscx = ::hscx;
    static inline int64_t& hscy = ::hscy;
};

// The plain filler on the globals, with the span writer and corner sort given.
template <auto span, auto sort_corners>
[[gnu::always_inline]] inline void plain_fill(POLY* p) {
    Globals st;
    fill_triangle<false, span, sort_corners>(p, st);
}

}  // namespace

// The plain filler's steps with the fast span writer and corner sort. (The band filler with
// the whole frame as its band draws the same, but pays for its band arithmetic.)
void GouraudFill_Tri(POLY* p) { plain_fill<span_fast, sort_corners_fast>(p); }

void GouraudFill_Tri_band(POLY* p, FillBand& band) { fill_triangle<true, span_fast, sort_corners_fast>(p, band); }
