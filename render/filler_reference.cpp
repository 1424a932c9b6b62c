// GouraudFill_Tri_reference: the triangle filler written plainly, one step after another,
// for reading rather than speed. It is the reference that GouraudFill_Tri and
// GouraudFill_Tri_band must match byte for byte (pixels, dirty band and working state), and it
// shares no code with them: its own corner sort, rejection, edge set-up, clipping and row
// writer, so that a fault in the fast filler's set-up shows as a different frame. It reads and
// writes the same globals as GouraudFill_Tri (filler.h, topy/bottomy, w_screen, map).
//
// The filler's own decisions beyond the 32-bit rules are followed here as well: the working
// state is held in 64 bits (a wide edge's slope does not wrap), corners whose map position
// does not fit 16 bits are dropped like columns that do not, and every texel read is clamped
// to the map.
#include <algorithm>
#include <cstdint>

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "render/filler.h"

namespace {

// 16.16 fixed point: n whole units.
int64_t to_fixed(int64_t n) { return n * 65536; }

// The integer part of a 16.16 value, rounded toward minus infinity.
int64_t integer_part(int64_t f) { return f >> 16; }

// The change per row, in 16.16, of a quantity that goes from `from` to `to` over `rows` rows:
// the difference first, then the shift, then the division truncating toward zero.
int64_t per_row(int32_t from, int32_t to, int64_t rows) { return to_fixed(int64_t(to) - from) / rows; }

// Whether n fits the integer part of a 16.16 number (a signed 16-bit value).
bool fits_16_bits(int32_t n) { return n >= -32768 && n <= 32767; }

// The texel at map position (u, v), 16.16: the map byte at 256 * row + column, the integer
// parts clamped to the map's 0..255 so that no read leaves it.
unsigned char texel_at(int64_t u, int64_t v) {
    const int64_t column = std::clamp<int64_t>(integer_part(u), 0, 255);
    const int64_t row = std::clamp<int64_t>(integer_part(v), 0, 255);
    return map[row * 256 + column];
}

// How the edges move from one row to the next: the left edge's x, u and v and the right
// edge's x, 16.16 per row.
struct EdgeSteps {
    int64_t left_x, right_x;
    int64_t left_u, left_v;
};

// Puts the edges where they are `rows_down` rows below the corners they start from: the left
// edge at (left_x, left_u, left_v), the right edge at right_x, all whole numbers.
void start_edges_at(int64_t left_x, int64_t left_u, int64_t left_v, int64_t right_x, int64_t rows_down,
                    const EdgeSteps& steps) {
    led = to_fixed(left_x) + rows_down * steps.left_x;
    red = to_fixed(right_x) + rows_down * steps.right_x;
    lcdx = to_fixed(left_u) + rows_down * steps.left_u;
    lcdy = to_fixed(left_v) + rows_down * steps.left_v;
}

// One row's pixels, columns xl..xr of the row at `row`, already clipped to the frame's columns
// (0 <= xl, xr < SCANSIZ), from map position (u, v) at column xl.
void write_span(unsigned char* row, int64_t xl, int64_t xr, int64_t u, int64_t v) {
    // One pixel when the span is one or two columns wide, or empty.
    if (xr - xl <= 1) {
        row[xl] = texel_at(u, v);
        return;
    }
    int64_t hcdx = u, hcdy = v;
    for (int64_t x = xl; x < xr; x++) {
        row[x] = texel_at(hcdx, hcdy);
        hcdx += hscx;
        hcdy += hscy;
        // The row ends as soon as a step takes u or v past the map's last texel.
        if (integer_part(hcdx) > 255 || integer_part(hcdy) > 255) return;
    }
    // The last column repeats the texel of the one before it.
    row[xr] = row[xr - 1];
}

// `count` rows from row `first` downward, from the edges where led, red, lcdx and lcdy have
// them, stepping those by `steps` after every row (they are left past the last row).
void fill_rows(int64_t first, int64_t count, const EdgeSteps& steps) {
    if (count <= 0) return;
    int64_t offset = YADDtable[first];   // later rows: one SCANSIZ further each
    for (int64_t n = 0; n < count; n++) {
        int64_t xl = integer_part(led);
        int64_t xr = integer_part(red);
        if (xl <= SCANSIZ - 1 && xr >= 0) {
            int64_t u = lcdx, v = lcdy;
            if (xl < 0) {
                u += -xl * hscx;
                v += -xl * hscy;
                xl = 0;
            }
            if (xr > SCANSIZ - 1) xr = SCANSIZ - 1;
            write_span(w_screen + offset, xl, xr, u, v);
        }
        led += steps.left_x;
        red += steps.right_x;
        lcdx += steps.left_u;
        lcdy += steps.left_v;
        offset += SCANSIZ;
    }
}

// A run's row count less the rows of it below the frame, for a run that ends on row `bottom`.
int64_t clip_below(int64_t count, int32_t bottom) {
    if (bottom > CLIPBOTTOM) count -= int64_t(bottom) - CLIPBOTTOM;
    return count;
}

// Both top corners on one row: T and M on row T.y, B below.
void fill_flat_top(const SCRVERT* T, const SCRVERT* M, const SCRVERT* B) {
    const SCRVERT* L = M->x > T->x ? T : M;   // the left top corner
    const SCRVERT* R = M->x > T->x ? M : T;   // the right top corner
    const int64_t rows = int64_t(B->y) - T->y;

    // Along a row, u and v change as they do from L to R.
    const int64_t width = int64_t(R->x) - L->x;
    if (width == 0) {
        hscx = 0;
        hscy = 0;
    } else {
        hscx = to_fixed(int64_t(R->u) - L->u) / width;
        hscy = to_fixed(int64_t(R->v) - L->v) / width;
    }

    const EdgeSteps steps{per_row(L->x, B->x, rows), per_row(R->x, B->x, rows), per_row(L->u, B->u, rows),
                          per_row(L->v, B->v, rows)};
    int64_t first = T->y;
    int64_t count = rows;
    int64_t rows_down = 0;
    if (T->y < CLIPTOP) {
        rows_down = int64_t(CLIPTOP) - T->y;
        first = CLIPTOP;
        count -= rows_down;
    }
    start_edges_at(L->x, L->u, L->v, R->x, rows_down, steps);
    fill_rows(first, clip_below(count, B->y), steps);
}

// M strictly between T's row and B's (or on B's row: then the lower half is empty).
void fill_general(const SCRVERT* T, const SCRVERT* M, const SCRVERT* B) {
    const int64_t rows_TB = int64_t(B->y) - T->y;
    const int64_t rows_TM = int64_t(M->y) - T->y;
    const int64_t rows_MB = int64_t(B->y) - M->y;

    const int64_t dx_TB = per_row(T->x, B->x, rows_TB);
    const int64_t du_TB = per_row(T->u, B->u, rows_TB);
    const int64_t dv_TB = per_row(T->v, B->v, rows_TB);
    const int64_t dx_TM = per_row(T->x, M->x, rows_TM);
    const int64_t du_TM = per_row(T->u, M->u, rows_TM);
    const int64_t dv_TM = per_row(T->v, M->v, rows_TM);
    int64_t dx_MB = 0, du_MB = 0, dv_MB = 0;
    if (rows_MB != 0) {
        dx_MB = per_row(M->x, B->x, rows_MB);
        du_MB = per_row(M->u, B->u, rows_MB);
        dv_MB = per_row(M->v, B->v, rows_MB);
    }

    // M lies left of the long edge T->B when that edge leans further right than T->M.
    const bool m_left = dx_TB > dx_TM;

    // The long edge on M's row, and the width between it and M there, plus 2.
    const int64_t long_x = T->x + ((rows_TM * dx_TB) >> 16);
    const int64_t long_u = to_fixed(T->u) + rows_TM * du_TB;
    const int64_t long_v = to_fixed(T->v) + rows_TM * dv_TB;
    const int64_t width = m_left ? long_x - M->x + 2 : M->x - long_x + 2;
    if (width < 0) return;   // a sliver whose long edge crosses M: not drawn
    if (width == 0) {
        hscx = 0;
        hscy = 0;
    } else if (m_left) {
        hscx = (long_u - to_fixed(M->u)) / width;
        hscy = (long_v - to_fixed(M->v)) / width;
    } else {
        hscx = (to_fixed(M->u) - long_u) / width;
        hscy = (to_fixed(M->v) - long_v) / width;
    }

    // The left edge carries u and v: T->M then M->B when M is on the left, T->B throughout
    // when it is on the right.
    EdgeSteps upper, lower;
    if (m_left) {
        upper = {dx_TM, dx_TB, du_TM, dv_TM};
        lower = {dx_MB, dx_TB, du_MB, dv_MB};
    } else {
        upper = {dx_TB, dx_TM, du_TB, dv_TB};
        lower = {dx_TB, dx_MB, du_TB, dv_TB};
    }

    if (M->y < CLIPTOP) {
        // The upper half lies wholly above the frame: the lower half alone, its edges started
        // on row CLIPTOP from the corners they leave.
        const int64_t below_M = int64_t(CLIPTOP) - M->y;
        const int64_t below_T = int64_t(CLIPTOP) - T->y;
        if (m_left) {
            led = to_fixed(M->x) + below_M * dx_MB;
            red = to_fixed(T->x) + below_T * dx_TB;
            lcdx = to_fixed(M->u) + below_M * du_MB;
            lcdy = to_fixed(M->v) + below_M * dv_MB;
        } else {
            led = to_fixed(T->x) + below_T * dx_TB;
            red = to_fixed(M->x) + below_M * dx_MB;
            lcdx = to_fixed(T->u) + below_T * du_TB;
            lcdy = to_fixed(T->v) + below_T * dv_TB;
        }
        fill_rows(CLIPTOP, clip_below(rows_MB - below_M, B->y), lower);
        return;
    }

    // The upper half, rows T.y .. M.y - 1; a middle corner below the frame cuts it at the
    // frame's bottom, and there is no lower half then.
    int64_t count = rows_TM;
    bool lower_half = rows_MB != 0;
    if (M->y > CLIPBOTTOM) {
        count = int64_t(CLIPBOTTOM) - T->y;
        lower_half = false;
    }
    int64_t first;
    if (T->y < CLIPTOP) {
        const int64_t rows_down = int64_t(CLIPTOP) - T->y;
        start_edges_at(T->x, T->u, T->v, T->x, rows_down, upper);
        first = CLIPTOP;
        count -= rows_down;
    } else {
        // A top inside the frame: the right edge starts just under half a pixel right of T.
        start_edges_at(T->x, T->u, T->v, T->x, 0, upper);
        red += 32767;
        first = T->y;
    }
    fill_rows(first, count, upper);

    // The lower half goes on from where the upper half's stepping left the edges, on the row
    // after the upper half's last; only the edge that turns at M takes new steps.
    if (lower_half) fill_rows(first + count, clip_below(rows_MB, B->y), lower);
}

}  // namespace

void GouraudFill_Tri_reference(POLY* p) {
    const SCRVERT* P0 = p->p[0];
    const SCRVERT* P1 = p->p[1];
    const SCRVERT* P2 = p->p[2];

    // Top, middle and bottom corner by row; the order of the tests decides the ties.
    const SCRVERT *T, *M, *B;
    if (P1->y > P0->y) {
        if (P2->y > P0->y) {
            T = P0;
            M = P2->y > P1->y ? P1 : P2;
            B = P2->y > P1->y ? P2 : P1;
        } else {
            T = P2;
            M = P0;
            B = P1;
        }
    } else if (P2->y > P1->y) {
        T = P1;
        M = P2->y > P0->y ? P0 : P2;
        B = P2->y > P0->y ? P2 : P0;
    } else {
        T = P2;
        M = P1;
        B = P0;
    }

    // Triangles that cannot be drawn are dropped, the dirty band unchanged: wholly above or
    // below the frame, wholly left or right of it, or with a corner outside 16 bits.
    if (T->y > CLIPBOTTOM || B->y < CLIPTOP) return;
    if (P0->x < 0 && P1->x < 0 && P2->x < 0) return;
    if (P0->x >= SCANSIZ && P1->x >= SCANSIZ && P2->x >= SCANSIZ) return;
    for (const SCRVERT* c : {P0, P1, P2}) {
        if (!fits_16_bits(c->x) || !fits_16_bits(c->u) || !fits_16_bits(c->v)) return;
    }

    // The dirty band covers the triangle's rows within the frame, even if nothing is drawn
    // below.
    topy = T->y < 0 ? 0 : std::min(topy, T->y);
    bottomy = std::max(bottomy, std::min(B->y, CLIPBOTTOM - 1));

    if (B->y == T->y) return;   // zero height
    if (M->y == T->y) {
        fill_flat_top(T, M, B);
    } else {
        fill_general(T, M, B);
    }
}
