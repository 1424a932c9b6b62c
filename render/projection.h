// The projection's arithmetic, shared by project_and_cull (project.cpp) and the plain
// project_vertices (reference.cpp): one screen coordinate, one squared distance, and the
// frame's view widened to 64 bits.
#pragma once

#include <cstdint>

#include "display/limits.h"
#include "driver/driver.h"
#include "render/render.h"

// One screen coordinate: centre + n / d, the division truncating toward zero, with d > 0.
//
// The program forms n (the view coordinate shifted left by 8) and d in 32 bits. Here they come
// in 64 bits, so a vertex just in front of the eye plane, whose n / d can exceed 32 bits,
// gets its position held at the ends of the int32 range instead of a wrapped one. Wherever
// the 32-bit formula does not overflow, this is its value: within the coordinate and eye
// bounds (render.h) |n| <= 1610612736 and |n / d| + centre < 2^31, so nothing is ever held.
// Only a vertex beyond those bounds can be held; the filler drops any triangle whose x lies
// outside -32768..32767 and the line clipper is exact over the whole int32 range, so even a
// held position is drawn safely.
inline int32_t screen_coordinate(int32_t centre, int64_t n, int64_t d) {
    int64_t q;
    // The 32-bit division is the common case and markedly cheaper on many processors.
    if (n == int32_t(n) && d == int32_t(d)) {
        q = int32_t(n) / int32_t(d);
    } else {
        q = n / d;
    }
    return hold_int32(centre + q);
}

// One axis of the eye-to-vertex distance, in magnitude, held at 2^20: any axis that large
// already puts the sum beyond ZDEPTH_LIMIT, and the three squares then stay within 2^42.
inline uint64_t distance_axis(int32_t eye, int32_t v) {
    const int64_t d = int64_t(eye) - v;
    const uint64_t a = uint64_t(d < 0 ? -d : d);
    return a < (uint64_t(1) << 20) ? a : (uint64_t(1) << 20);
}

// One vertex's squared distance from the eye, as Zdepth holds it. For every vertex, in front of
// the eye or not. Within the bounds (render.h) the sum is at most 3 (E + L)^2 = 452984832 and
// equals the 32-bit one; beyond, it is held at ZDEPTH_LIMIT so that a triangle's key of three
// never wraps.
inline int32_t squared_distance(int32_t ex, int32_t ey, int32_t ez, const int32_t* v) {
    const uint64_t dx = distance_axis(ex, v[0]);
    const uint64_t dy = distance_axis(ey, v[1]);
    const uint64_t dz = distance_axis(ez, v[2]);
    const uint64_t s = dx * dx + dy * dy + dz * dz;
    return s < uint64_t(ZDEPTH_LIMIT) ? int32_t(s) : ZDEPTH_LIMIT;
}

// This frame's view, read once per frame by both projections and widened to 64 bits.
struct FrameView {
    const int64_t m00 = matrix00, m10 = matrix10;
    const int64_t m01 = matrix01, m11 = matrix11, m21 = matrix21;
    const int64_t m02 = matrix02, m12 = matrix12, m22 = matrix22, m32 = matrix32;
    // Both halvings truncate toward zero: (159, 99) in 320x200.
    const int32_t centre_x = MAXX / 2;
    const int32_t centre_y = MAXY / 2;
    const int32_t ex = eye_x, ey = eye_y, ez = eye_z;

    // The view coordinates times 256 (the program's shift left by 8: with the factor 512 in
    // both, that makes the focal length 256 pixels) and the depth in 1/512 units. matrix20 is
    // 0 and left out.
    int64_t right(const int32_t* v) const { return (v[0] * m00 + v[1] * m10) * 256; }
    int64_t down(const int32_t* v) const { return (v[0] * m01 + v[1] * m11 + v[2] * m21) * 256; }
    int64_t depth(const int32_t* v) const { return v[0] * m02 + v[1] * m12 + v[2] * m22 + m32; }
};
