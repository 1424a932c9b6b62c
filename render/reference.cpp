// The plain versions of drawpolys, drawwirepolys and rotate_katheta, the reference that the
// faster ones in solid.cpp, wire.cpp and view.cpp must match frame for frame.
#include "render/reference.h"

#include <algorithm>
#include <cstdlib>

#include "display/limits.h"
#include "display/vesalib.h"
#include "driver/driver.h"
#include "render/envmap.h"
#include "render/render.h"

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
    qsort(poly_Zdepth, survivors, 2 * sizeof(int32_t), sort_function);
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
