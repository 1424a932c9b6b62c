// The environment-mapped triangle filler: fills one screen triangle with texels of `map`,
// interpolating the map position linearly in 16.16 fixed point, clipped to the frame, and
// widens the dirty band (topy, bottomy).
//
// initgour is called once by start-up; GouraudFill_Tri by drawpolys, farthest triangle first.
#pragma once

#include <cstdint>

struct SCRVERT {
    int32_t x;   // screen column
    int32_t y;   // screen row, growing downward
    int32_t u;   // map column
    int32_t v;   // map row
};

struct POLY {
    SCRVERT* p[3];   // the triangle's corners, in its own order
};

// ---- Set up once by initgour ----------------------------------------------------------------
extern int SCANSIZ;         // bytes per frame-buffer row (= columns)
extern int CLIPTOP;         // first drawable row, 0
extern int CLIPBOTTOM;      // one past the last drawable row
extern int YADDtable[1024]; // byte offset of each row

void initgour(int scansiz, int clipbottom);
void GouraudFill_Tri(POLY* p);
