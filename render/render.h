// The renderer: trigonometric tables and the camera (view.cpp), the projection and culling
// both views share (project.cpp, project_and_cull), the solid pipeline (solid.cpp), the wireframe view with its
// line clipper (wire.cpp); the triangle filler is filler.h.
//
// Reads the scene store (scene/scene.h), MAXX, MAXY, screen and w_screen (driver/driver.h);
// writes the per-frame arrays of the store (trans, visible, Zdepth, kkauetox, kkauetoy,
// poly_Zdepth) and the dirty band (topy, bottomy, oldtopy, oldbottomy).
//
// Arithmetic range: the loader keeps every coordinate within PLG_COORD_LIMIT (L = 4096) and
// the loop keeps |mi| within PLG_EYE_LIMIT (E = 8192); inside those bounds every per-frame
// quantity here equals the program's 32-bit formula bit for bit. The projection and the
// back-face test are formed in 64 bits so that nothing wraps or is undefined beyond them.
#pragma once

#include <cstdint>

#include "render/camera.h"
#include "scene/scene.h"

struct POLY;

// ---- Tables and camera (view.cpp) -----------------------------------------------------------
extern int32_t* msin;   // 1440 entries: trunc(256 sin(i deg)); angle a at index a + 720
extern int32_t* mcos;   // 1440 entries: trunc(256 cos(i deg))
// th, phi, mi: the camera's place (camera.h)
// View matrix scaled by 512, written by setup_view: first digit the input (x, y, z, 1),
// second the output (right, down, depth). Every entry but matrix32 lies within -512..512.
extern int32_t matrix00, matrix01, matrix02;
extern int32_t matrix10, matrix11, matrix12;
extern int32_t matrix20, matrix21, matrix22;
extern int32_t matrix32;
extern int32_t eye_x, eye_y, eye_z;   // eye position, model units; written by setup_view

// Allocates and fills msin and mcos (start-up, once); on an allocation failure prints
// "Fatal error: Allocation of sin,cos tables." and ends the program with status 1.
void buildmysins();
// Builds the matrix and the eye from th, phi and mi (the loop, once per frame).
void setup_view();
// Turns every vertex normal into a map column and row (kkauetox, kkauetoy); the loop calls it
// before drawpolys in solid frames.
void rotate_katheta();

// ---- Shared by both views (project.cpp) ------------------------------------------------------
// The projection and culling both views draw with: `visible` for every vertex (1 in front of
// the eye) and, with_depth, Zdepth (its squared distance from the eye, never above
// ZDEPTH_LIMIT, so the solid view's sum of three never wraps); the numbers of the triangles
// the culling rule (triangle_drawn) keeps, in ascending order, into `drawn` (room for
// `polys`); and screen positions in `trans` only for the corners of those triangles, the only
// entries a frame reads: the two divisions per vertex are spent on no other. Screen positions
// are those of the 32-bit formulas; beyond the arithmetic range above they are held at the
// ends of the int32 range. Returns the count kept. (The plain every-vertex projection,
// project_vertices, is the reference's: render/reference.h.)
uint32_t project_and_cull(bool with_depth, uint32_t* drawn);
constexpr int32_t ZDEPTH_LIMIT = INT32_MAX / 3;

// The same work split among workers (render/workers.h), each call one worker's share, in
// ranges that worker_range gives: [from, to) of `total` items for worker `index` of `count`,
// the ranges in index order covering all items.
void worker_range(uint32_t index, uint32_t count, uint32_t total, uint32_t& from, uint32_t& to);
// Vertices from..to - 1: `visible` and, with_depth, Zdepth as project_and_cull writes them, and
// the screen position in `trans` of every vertex in front of the eye (whether a kept triangle
// uses it or not: the ranges do not know which are used).
void project_range(bool with_depth, uint32_t from, uint32_t to);
// Triangles from..to - 1 after project_range has run for every vertex: the numbers of those
// the culling rule keeps, ascending, into `kept`; returns their count.
uint32_t cull_range(uint32_t from, uint32_t to, uint32_t* kept);

// Starts this frame's dirty band: keeps the previous band in oldtopy/oldbottomy and sets the
// empty band (topy = screen->Height, bottomy = 0). Both views call it after the projection
// and before their first primitive.
void reset_band();

// The culling rule of both views (drawpolys, drawwirepolys): all three corners in front of
// the eye, and the triangle facing the eye or let through by the `always` override.
//
// The back-face product d = (eye - centre) . normal is formed in 64 bits: within the bounds
// above it reaches about 4.9e12, far beyond 32 bits, and for the preparation's normals
// (|n| <= 8 L^2) and centres with any int32 eye it stays below 2^61. Its sign is the 32-bit
// form's wherever that one does not wrap.
//
// The override: a triangle with any corner flagged in `always` survives the back-face test.
// A flagged corner is one whose adjacent face normals cancel (a two-sided sheet, a
// folded-back strip) or are all zero; such triangles have no trustworthy facing, and
// keeping them from both sides shows the thin part instead of letting it vanish. Models
// without flagged vertices are culled by the back-face test alone.
inline bool triangle_drawn(uint32_t k) {
    const int32_t* w = wpoly + 3 * k;
    const uint32_t i0 = uint32_t(w[0]), i1 = uint32_t(w[1]), i2 = uint32_t(w[2]);
    if (!(visible[i0] & visible[i1] & visible[i2])) return false;
    const int32_t* c = centers + 3 * k;
    const int32_t* n = normals + 3 * k;
    const int64_t d = (int64_t(eye_x) - c[0]) * n[0] + (int64_t(eye_y) - c[1]) * n[1] +
                      (int64_t(eye_z) - c[2]) * n[2];
    return d <= 0 || (always[i0] | always[i1] | always[i2]) != 0;
}

// ---- Solid view (solid.cpp) -----------------------------------------------------------------
// One solid frame. Drawn on one thread it leaves the sorted entries in poly_Zdepth; drawn by
// several workers each band of rows sorts its own triangles and poly_Zdepth is not written.
void drawpolys();
int sort_function(const void* p, const void* q);
// The fill step of the solid view: restarts the band, then fills the `survivors` entries of
// poly_Zdepth, already sorted farthest first, with `fill` (the filler or its reference).
void fill_sorted(uint32_t survivors, void (*fill)(POLY*));

// ---- Wireframe view (wire.cpp) --------------------------------------------------------------
// Outcode bits of a point against the frame 0..MAXX by 0..MAXY.
constexpr char OUT_LEFT = 1;     // x < 0
constexpr char OUT_RIGHT = 2;    // x > MAXX
constexpr char OUT_TOP = 4;      // y < 0
constexpr char OUT_BOTTOM = 8;   // y > MAXY

// The loop's wireframe frame: projection, band reset, three edges per drawn triangle.
void drawwirepolys();
// Draws the part of a segment inside the frame with VESALine on `screen` and widens the band.
void mvgaline(long x1, long y1, long x2, long y2, char colour);
// Stores the outcode of (x, y) at *c.
void code(long x, long y, char* c);
// The clipping loop of mvgaline: moves the endpoints onto the frame and answers true with
// both inside 0..MAXX by 0..MAXY, or answers false (the endpoints then mean nothing) when nothing
// of the segment is to be drawn.
bool clip_segment(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
