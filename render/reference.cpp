// The plain versions of drawpolys, drawwirepolys and rotate_katheta, the reference that the
// faster ones in solid.cpp, wire.cpp and view.cpp must match frame for frame.
#include "render/reference.h"

#include <algorithm>
#include <cstdlib>

#include "display/limits.h"
#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/filler.h"
#include "render/projection.h"
#include "render/render.h"

namespace {

// The screen position last computed. A vertex at or behind the eye plane gets no position of
// its own: its trans entry repeats this one (it is never read, since any triangle using the
// vertex is dropped). Kept across frames, as the program's scratch position always was.
int32_t ax1 = 0;
int32_t ay1 = 0;

// The order qsort with sort_function gives where qsort is a stable merge sort (glibc's, for
// arrays that fit its buffer): descending keys, equal keys in the order they were appended,
// that is ascending triangle number. Written as an explicit stable sort so that the reference
// frames are the same with any C library, whose qsort may order ties differently.
struct DepthEntry {
    int32_t key, triangle;
};
DepthEntry sort_buffer[MAXPOLYS];

void stable_depth_sort(uint32_t count) {
    for (uint32_t n = 0; n < count; n++) sort_buffer[n] = {poly_Zdepth[2 * n], poly_Zdepth[2 * n + 1]};
    std::stable_sort(sort_buffer, sort_buffer + count, [](const DepthEntry& a, const DepthEntry& b) {
        return sort_function(&a.key, &b.key) < 0;
    });
    for (uint32_t n = 0; n < count; n++) {
        poly_Zdepth[2 * n] = sort_buffer[n].key;
        poly_Zdepth[2 * n + 1] = sort_buffer[n].triangle;
    }
}

}  // namespace

void project_vertices(bool with_depth) {
    const FrameView view;
    int32_t sx = ax1, sy = ay1;
    for (uint32_t i = 0; i < totalvertex; i++) {
        const int32_t* v = vertex + 3 * i;
        const int64_t D = view.depth(v);
        if (D > 0) {
            sx = screen_coordinate(view.centre_x, view.right(v), D);
            // Added, not subtracted: rows grow downward and the matrix's signs fix the
            // picture's orientation.
            sy = screen_coordinate(view.centre_y, view.down(v), D);
            visible[i] = 1;
        } else {
            visible[i] = 0;
        }
        trans[2 * i] = sx;
        trans[2 * i + 1] = sy;
        if (with_depth) Zdepth[i] = squared_distance(view.ex, view.ey, view.ez, v);
    }
    ax1 = sx;
    ay1 = sy;
}

void drawpolys_reference() {
    project_vertices(true);
    uint32_t survivors = 0;
    for (uint32_t k = 0; k < polys; k++) {
        if (!triangle_drawn(k)) continue;
        const int32_t* w = wpoly + 3 * k;
        poly_Zdepth[2 * survivors] = Zdepth[w[0]] + Zdepth[w[1]] + Zdepth[w[2]];
        poly_Zdepth[2 * survivors + 1] = int32_t(k);
        survivors++;
    }
    stable_depth_sort(survivors);
    fill_sorted(survivors, GouraudFill_Tri_reference);
}

void drawwirepolys_reference() {
    project_vertices(false);
    reset_band();
    for (uint32_t k = 0; k < polys; k++) {
        if (!triangle_drawn(k)) continue;
        const int32_t* p0 = trans + 2 * wpoly[3 * k];
        const int32_t* p1 = trans + 2 * wpoly[3 * k + 1];
        const int32_t* p2 = trans + 2 * wpoly[3 * k + 2];
        mvgaline_reference(p0[0], p0[1], p1[0], p1[1], char(255));
        mvgaline_reference(p1[0], p1[1], p2[0], p2[1], char(255));
        mvgaline_reference(p2[0], p2[1], p0[0], p0[1], char(255));
    }
}

void mvgaline_reference(long x1, long y1, long x2, long y2, char colour) {
    int32_t ax = hold_int32(x1), ay = hold_int32(y1), bx = hold_int32(x2), by = hold_int32(y2);
    if (!clip_segment(ax, ay, bx, by)) return;
    line_reference(ax, ay, bx, by, int(static_cast<signed char>(colour)));
    const int32_t top = ay < by ? ay : by;
    const int32_t bottom = ay < by ? by : ay;
    if (top < topy) topy = top;
    if (bottom > bottomy) bottomy = bottom;
}

void line_reference(int x1, int y1, int x2, int y2, int colour) {
    VESAKit& kit = *screen;
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    unsigned char c = static_cast<unsigned char>(colour);
    if (y1 == y2) {
        long long from = std::max<long long>(std::min(x1, x2), 1);
        long long to = std::min<long long>(std::max(x1, x2), (long long)kit.Width - 1);
        for (long long x = from; x <= to; x++) kit.VESAPlot(int(x), y1, c);
        return;
    }
    int32_t numerator = int32_t(uint32_t(x2 - (long long)x1) * 65536u);
    int32_t step = int32_t(int64_t(numerator) / (int64_t(y2) - y1));
    long long from = std::max<long long>(y1, 1);
    long long to = std::min<long long>((long long)y2 - 1, (long long)kit.Height - 1);
    uint32_t acc = uint32_t(x1) * 65536u + uint32_t(from - y1) * uint32_t(step);
    for (long long y = from; y <= to; y++) {
        int x = int16_t(uint16_t(acc >> 16));
        kit.VESAPlot(x, int(y), c);
        acc += uint32_t(step);
    }
}

void rotate_katheta_reference() {
    for (uint32_t i = 0; i < totalvertex; i++) {
        const int32_t nx = kauetox[i], ny = kauetoy[i], nz = kauetoz[i];
        const int32_t a = (nx * matrix00 + ny * matrix10) >> 9;
        const int32_t b = (nx * matrix01 + ny * matrix11 + nz * matrix21) >> 9;
        kkauetox[i] = a + 127;
        kkauetoy[i] = b + 127;
    }
}
