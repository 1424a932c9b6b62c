// The solid view: projection with depths, culling, the farthest-first sort and the fill of
// every surviving triangle with the environment-mapped filler.
#include <cstdlib>

#include "driver/driver.h"
#include "render/depthsort.h"
#include "render/envmap.h"
#include "render/render.h"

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
}  // namespace

// Called by the loop once per solid frame, after setup_view and rotate_katheta. The plain
// version (render/reference.cpp) draws every frame the same, pixel for pixel.
void drawpolys() {
    const uint32_t survivors = project_and_cull(true, drawn);

    // In triangle order, each survivor's entry {sum of its corners' Zdepth, k}. Each Zdepth
    // is at most ZDEPTH_LIMIT (a third of INT32_MAX), so the sum never wraps.
    for (uint32_t n = 0; n < survivors; n++) {
        const uint32_t k = drawn[n];
        const int32_t* w = wpoly + 3 * k;
        poly_Zdepth[2 * n] = Zdepth[w[0]] + Zdepth[w[1]] + Zdepth[w[2]];
        poly_Zdepth[2 * n + 1] = int32_t(k);
    }

    // Farthest first, as qsort with sort_function orders them (ties in triangle order).
    sort_depths(poly_Zdepth, survivors);

    fill_sorted(survivors, GouraudFill_Tri);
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
