// The environment-mapped triangle filler: fills one screen triangle with texels of `map`,
// interpolating the map position linearly in 16.16 fixed point, clipped to the frame.
//
// initgour is called once by start-up (vazedav.cpp, after w_screen is set) and sets the
// limits and the row table below, which nothing else writes. GouraudFill_Tri is called by
// drawpolys (solid.cpp) once per drawn triangle, farthest first; it reads `map`
// (envmapfile.h), w_screen (driver.h) and the limits, writes pixels of the frame buffer, the
// working state below, and widens the dirty band topy/bottomy (driver.h), which the loop
// reads. All of this module's globals are defined in filler.cpp; GouraudFill_Tri_reference
// (filler_reference.cpp) writes the same ones.
#pragma once

#include <cstdint>

#include "display/limits.h"

// One corner of a screen triangle: where it is on the screen and which texel it shows.
struct SCRVERT {
    int32_t x;   // screen column
    int32_t y;   // screen row, growing downward
    int32_t u;   // map column, nominally 0..254 (rotate_katheta can give -1)
    int32_t v;   // map row, nominally 0..254 (rotate_katheta can give -1)
};

// One screen triangle: its corners in the triangle's own order. Read, never modified.
struct POLY {
    SCRVERT* p[3];
};

// ---- Set up once by initgour, constant afterwards -------------------------------------------
constexpr int YADD_ROWS = FRAME_MAX_ROWS;   // entries of YADDtable: the most rows the filler can draw
extern int SCANSIZ;               // bytes per frame-buffer row, also the number of columns
extern int CLIPTOP;               // first drawable row, always 0
extern int CLIPBOTTOM;            // one past the last drawable row (frame height, <= YADD_ROWS)
extern int YADDtable[YADD_ROWS];  // byte offset of row r in the frame buffer: r * SCANSIZ

// ---- Working state of one GouraudFill_Tri call ------------------------------------------------
// 16.16 fixed point (value * 65536). They are held in 64 bits: every value equals the 32-bit
// one wherever that one does not wrap, and edges with an x difference of 32768 or more (whose
// 32-bit slopes wrap) and heights beyond the int32 range are drawn as the geometry says.
// Meaningful only during one call; tests read them after a call.
extern int64_t led, red;     // x of the left and the right edge on the current row
extern int64_t lcdx, lcdy;   // u and v at the left edge on the current row
extern int64_t hscx, hscy;   // change of u and v per pixel to the right, for the whole triangle
// (hcdx, hcdy, u and v at the current pixel, are locals of the span writer: see filler.cpp.)

// Sets the limits and the row table for a frame of `scansiz` columns and `clipbottom` rows.
// A frame taller than YADD_ROWS is drawn in its first YADD_ROWS rows only; with clipbottom
// <= 0 the table is left alone and nothing is ever drawn.
void initgour(int scansiz, int clipbottom);

// Draws one triangle into the frame buffer at w_screen, from row CLIPTOP to CLIPBOTTOM - 1
// and column 0 to SCANSIZ - 1, and widens topy/bottomy. Triangles it cannot draw are
// dropped silently (see filler.cpp for which).
void GouraudFill_Tri(POLY* p);

// ---- Drawing a frame in bands ---------------------------------------------------------------
// One band of rows and the working state of the filler drawing into it: what the globals above
// and topy/bottomy are for GouraudFill_Tri, one of these per band when bands of the frame are
// drawn side by side (render/solid.cpp).
struct FillBand {
    int32_t first_row, end_row;   // the band: frame rows first_row .. end_row - 1
    int32_t topy, bottomy;        // the dirty band, widened as GouraudFill_Tri widens topy/bottomy
    int64_t led, red, lcdx, lcdy, hscx, hscy;
};

// GouraudFill_Tri with the pixels limited to the band's rows: the band's pixels are exactly
// those GouraudFill_Tri writes there, and band.topy/bottomy are widened as GouraudFill_Tri
// widens topy/bottomy (by the whole triangle, whatever the band). So a frame whose triangles
// are each drawn into every band of a split of the rows, in the same order in every band, is
// GouraudFill_Tri's frame, and the union of the bands' dirty bands is its band. Reads no
// global it writes: bands may be drawn at the same time.
void GouraudFill_Tri_band(POLY* p, FillBand& band);

// The plain version of GouraudFill_Tri, kept as the reference that GouraudFill_Tri and
// GouraudFill_Tri_band must match byte for byte (same pixels, same band, same working state).
// Written on its own in filler_reference.cpp, sharing no set-up, clipping or row code with
// them, so that the comparisons catch a fault in any of it.
void GouraudFill_Tri_reference(POLY* p);
