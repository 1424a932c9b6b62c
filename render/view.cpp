// The camera: sine and cosine tables, the per-frame view matrix and eye, and the rotation of
// the vertex normals into environment-map positions.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/limits.h"
#include "render/render.h"

int32_t* msin = nullptr;
int32_t* mcos = nullptr;
int32_t th = 0;
int32_t phi = 0;
int32_t mi = 0;
int32_t matrix00 = 0, matrix01 = 0, matrix02 = 0;
int32_t matrix10 = 0, matrix11 = 0, matrix12 = 0;
int32_t matrix20 = 0, matrix21 = 0, matrix22 = 0;
int32_t matrix32 = 0;
int32_t eye_x = 0, eye_y = 0, eye_z = 0;

namespace {

constexpr int TABLE_ENTRIES = 1440;   // four full turns: angles -720..719 at index a + 720
constexpr int TABLE_OFFSET = 720;

// Index of angle a (degrees) in msin/mcos. The loop keeps th and phi within -360..360; an
// angle beyond the tables' -720..719 is first reduced by whole turns (a % 360 lies within
// -359..359), so a look-up never leaves the tables.
int table_index(int32_t a) {
    if (a < -TABLE_OFFSET || a >= TABLE_ENTRIES - TABLE_OFFSET) a %= 360;
    return a + TABLE_OFFSET;
}


}  // namespace

void buildmysins() {
    // Allocated once and never freed; a second call only refills them.
    if (msin == nullptr) msin = static_cast<int32_t*>(std::malloc(TABLE_ENTRIES * sizeof(int32_t)));
    if (mcos == nullptr) mcos = static_cast<int32_t*>(std::malloc(TABLE_ENTRIES * sizeof(int32_t)));
    if (msin == nullptr || mcos == nullptr) {
        std::printf("Fatal error: Allocation of %s", "sin,cos tables.");
        std::fflush(stdout);
        std::exit(1);
    }
    for (int i = 0; i < TABLE_ENTRIES; i++) {
        // Pi as 3.1415926, applied to the index itself (not index - 720), and truncated: this
        // is what makes right angles 255 and -30 degrees -128.
        double angle = i * 3.1415926 / 180;
        msin[i] = int32_t(256 * std::sin(angle));
        mcos[i] = int32_t(256 * std::cos(angle));
    }
}

void setup_view() {
    const int t = table_index(th);
    const int p = table_index(phi);
    const int32_t st = msin[t], ct = mcos[t];
    const int32_t sp = msin[p], cp = mcos[p];

    matrix00 = -2 * st;
    matrix10 = 2 * ct;
    matrix20 = 0;
    matrix01 = (ct * cp) >> 7;
    matrix11 = (st * cp) >> 7;
    matrix21 = -2 * sp;
    // The first factor is negated before the product and the shift, so these are the floor
    // of the negated product over 128: one below -((C S) >> 7) unless C S is a multiple of
    // 128. The program has always done it this way; the map positions depend on it.
    matrix02 = ((-ct) * sp) >> 7;
    matrix12 = ((-st) * sp) >> 7;
    matrix22 = -2 * cp;
    // 512 mi fits 32 bits while |mi| < 4194304; beyond, it is held at the int32 ends.
    matrix32 = hold_int32(int64_t(mi) * 512);

    // Products formed from the left (mi * S(p) first) and shifted as a whole: floor division
    // by 65536. In 64 bits they are the 32-bit values wherever those fit (|mi| <= 32767 for
    // any angle) and never wrap beyond; the result is at most |mi| in magnitude.
    eye_x = int32_t((int64_t(mi) * sp * ct) >> 16);
    eye_y = int32_t((int64_t(mi) * sp * st) >> 16);
    eye_z = int32_t((int64_t(mi) * cp) >> 8);
}

void rotate_katheta() {
    // Normals from fixkaueta lie within -127..127 and the entries within -512..512, so the
    // 32-bit sums stay below 2^18. The shift by 9 removes the matrix's factor 512 (floor,
    // toward minus infinity). The map coordinates are kept exactly as computed, including the
    // -1 that the floor rounding of the entries can give: the filler guards its texel reads.
    // The count and the arrays are read into locals, and the arrays marked as not
    // overlapping, so that the compiler may work on several vertices at once: a store through
    // one int32 pointer could otherwise change the count or another array.
    const int32_t m00 = matrix00, m10 = matrix10;
    const int32_t m01 = matrix01, m11 = matrix11, m21 = matrix21;
    const uint32_t count = totalvertex;
    const int32_t* __restrict nxs = kauetox;
    const int32_t* __restrict nys = kauetoy;
    const int32_t* __restrict nzs = kauetoz;
    int32_t* __restrict columns = kkauetox;
    int32_t* __restrict rows = kkauetoy;
    for (uint32_t i = 0; i < count; i++) {
        const int32_t nx = nxs[i], ny = nys[i], nz = nzs[i];
        const int32_t a = (nx * m00 + ny * m10) >> 9;
        const int32_t b = (nx * m01 + ny * m11 + nz * m21) >> 9;
        columns[i] = a + 127;
        rows[i] = b + 127;
    }
}
