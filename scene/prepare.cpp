// Scene preparation, once after loading: centering, face and vertex normals, centroids.
//
// The sums and products here are 32-bit quantities of the model's arithmetic. The loader's
// coordinate bound (PLG_COORD_LIMIT, scene.h) keeps every one of them inside 32 bits except
// the vertex-normal sums; they are formed in 64 bits so that nothing can wrap, which gives the
// 32-bit results wherever those do not wrap.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/conio.h"
#include "scene/scene.h"

namespace {

// Position of corner c (0, 1 or 2) of triangle k.
const int32_t* corner(uint32_t k, int c) {
    return vertex + 3 * wpoly[3 * k + c];
}

}  // namespace

void center_objects() {
    // The starting extremes are the program's own, a little inside the 32-bit range.
    int32_t minimum[3] = {2100000000, 2100000000, 2100000000};
    int32_t maximum[3] = {-2100000000, -2100000000, -2100000000};
    for (uint32_t i = 0; i < totalvertex; i++) {
        for (int axis = 0; axis < 3; axis++) {
            int32_t v = vertex[3 * i + axis];
            if (v > maximum[axis]) maximum[axis] = v;
            if (v < minimum[axis]) minimum[axis] = v;
        }
    }
    int32_t midpoint[3];
    for (int axis = 0; axis < 3; axis++) {
        // Truncation toward zero: -5..10 has the midpoint 2, -10..5 the midpoint -2.
        midpoint[axis] = int32_t((int64_t(minimum[axis]) + maximum[axis]) / 2);
    }
    for (uint32_t i = 0; i < totalvertex; i++) {
        for (int axis = 0; axis < 3; axis++) vertex[3 * i + axis] -= midpoint[axis];
    }
}

void fixkaueta() {
    // The whole capacity is cleared, not only the vertices in use.
    std::fill(kauetox, kauetox + MAXVERTICES, 0);
    std::fill(kauetoy, kauetoy + MAXVERTICES, 0);
    std::fill(kauetoz, kauetoz + MAXVERTICES, 0);

    // Per vertex the sum of the face normals of its triangles (so larger triangles weigh more).
    std::vector<int64_t> sum(3 * size_t(totalvertex), 0);
    for (uint32_t k = 0; k < Numb; k++) {
        const int32_t* p0 = corner(k, 0);
        const int32_t* p1 = corner(k, 1);
        const int32_t* p2 = corner(k, 2);
        int64_t a[3], b[3];
        for (int axis = 0; axis < 3; axis++) {
            a[axis] = int64_t(p1[axis]) - p0[axis];
            b[axis] = int64_t(p2[axis]) - p0[axis];
        }
        // N = A x B, stored as int32 (within the coordinate bound it is exact).
        int32_t n[3] = {
            int32_t(a[1] * b[2] - b[1] * a[2]),
            int32_t(a[2] * b[0] - b[2] * a[0]),
            int32_t(a[0] * b[1] - b[0] * a[1]),
        };
        for (int axis = 0; axis < 3; axis++) normals[3 * k + axis] = n[axis];
        for (int c = 0; c < 3; c++) {
            int32_t v = wpoly[3 * k + c];
            for (int axis = 0; axis < 3; axis++) sum[3 * size_t(v) + axis] += n[axis];
        }
    }

    int32_t without_normal = 0;
    for (uint32_t i = 0; i < totalvertex; i++) {
        always[i] = 0;
        double sx = double(sum[3 * i]);
        double sy = double(sum[3 * i + 1]);
        double sz = double(sum[3 * i + 2]);
        // The length is formed in double and then rounded to a float, as the program does;
        // the float rounding can make a component land on 127 rather than 126.
        float length = float(std::sqrt(sx * sx + sy * sy + sz * sz));
        if (length == 0.0f) {
            always[i] = 1;
            without_normal++;
            length = 1.0f;
        }
        kauetox[i] = int32_t(127.0 * (sx / double(length)));
        kauetoy[i] = int32_t(127.0 * (sy / double(length)));
        kauetoz[i] = int32_t(127.0 * (sz / double(length)));
    }

    // The message says polygons but counts vertices, as the program always has.
    if (without_normal > 0) {
        std::printf("I found %d non-colorable polygons.\n", without_normal);
        std::fflush(stdout);
        getch();
    }
}

void fixcenters() {
    for (uint32_t k = 0; k < Numb; k++) {
        const int32_t* p0 = corner(k, 0);
        const int32_t* p1 = corner(k, 1);
        const int32_t* p2 = corner(k, 2);
        for (int axis = 0; axis < 3; axis++) {
            // Division truncates toward zero: -1, -1, -2 give -1.
            int64_t total = int64_t(p0[axis]) + p1[axis] + p2[axis];
            centers[3 * k + axis] = int32_t(total / 3);
        }
    }
}
