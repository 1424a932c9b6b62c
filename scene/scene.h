// The scene store, the PLG loader and the one-time preparation of the model.
//
// Fixed-capacity arrays allocated once by start-up (scene_allocate, store.cpp), filled by
// load_plg (plg.cpp: vertex, wpoly, totalvertex, Numb, radius), completed by the preparation
// (prepare.cpp: centering moves vertex; fixkaueta writes normals, kauetox/y/z, always;
// fixcenters writes centers) and then read by the renderer, which also rewrites the
// per-frame arrays (trans, visible, Zdepth, kkauetox, kkauetoy, poly_Zdepth) every frame.
// All of these globals are defined in store.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int MAXVERTICES = 15000;   // capacity of every per-vertex array
constexpr int MAXPOLYS = 15000;      // capacity of every per-triangle array

// ---- The coordinate bound ---------------------------------------------------------------------
// The renderer works in 32-bit integers. The loader refuses a model with any stored coordinate
// (after scaling and truncation) beyond PLG_COORD_LIMIT in magnitude, and the loop keeps the eye
// distance |mi| within PLG_EYE_LIMIT; with L = 4096 and E = 8192 every per-frame quantity below
// then fits in int32 without wrapping. Centering keeps |coordinate| <= L (the bounding box is at
// most 2L wide and its midpoint moves to the origin), so the bounds hold after preparation too.
//   - edges of a triangle: components up to 2L;
//   - face normals (products of two edges, difference of two): up to 8L^2 = 134217728;
//   - triangle centroid sums: up to 3L; centering's min + max: up to 2L;
//   - eye components: at most E (|S|, |C| <= 255/256), so eye - vertex per axis <= E + L =
//     12288; a squared distance (Zdepth, three squares) <= 3(E + L)^2 = 452984832, and the
//     depth key of a triangle (three of them) <= 9(E + L)^2 = 1358954496 < 2^31;
//   - projection: |matrix entry| <= 512, so (x m01 + y m11 + z m21) << 8 <= 3 * 512 * L * 256
//     = 1610612736, and the depth D <= 3 * 512 * L + 512 * E = 10485760;
//   - eye set-up: mi * S(p) * C(t) <= E * 256 * 256 = 536870912; matrix32 = 512 mi <= 4194304.
// The one product this bound cannot keep in 32 bits is the back-face test (eye - centre) . N,
// up to 3 (E + L) 8L^2 ~ 4.9e12 (32 bits would need L <= 262): the renderer forms it in 64
// bits, which gives the same sign as the 32-bit form whenever that one does not wrap.
// Vertex-normal sums (fixkaueta) add the normals of every triangle at a vertex, up to
// 15000 * 8L^2, and are accumulated in 64 bits for the same reason.
constexpr int32_t PLG_COORD_LIMIT = 4096;
constexpr int32_t PLG_EYE_LIMIT = 2 * PLG_COORD_LIMIT;

// ---- Per-vertex arrays (MAXVERTICES entries) --------------------------------------------------
extern int32_t* trans;          // [2i] screen column, [2i+1] screen row (renderer, each frame)
extern unsigned char* visible;  // 1 when the vertex lies in front of the eye (renderer)
extern int32_t* kauetox;        // vertex normal, length 127, each in -127..127 (fixkaueta)
extern int32_t* kauetoy;
extern int32_t* kauetoz;
extern int32_t* kkauetox;       // map column of the rotated normal (rotate_katheta)
extern int32_t* kkauetoy;       // map row of the rotated normal (rotate_katheta)
extern int32_t* Zdepth;         // squared distance from the eye (drawpolys)
extern unsigned char* always;   // 1 where the summed normal had zero length (fixkaueta)
extern int32_t* vertex;         // [3i] x, [3i+1] y, [3i+2] z, model units (loader, centering)

// ---- Per-triangle arrays (MAXPOLYS entries) ---------------------------------------------------
extern int32_t* normals;        // [3k..3k+2] face normal (P1-P0)x(P2-P0), not normalised (fixkaueta)
extern int32_t* centers;        // [3k..3k+2] centroid, truncated toward zero (fixcenters)
extern int32_t* wpoly;          // [3k..3k+2] corner vertex numbers, all < totalvertex (loader)
extern int32_t* poly_Zdepth;    // [2n] depth key, [2n+1] triangle number (drawpolys)

// ---- Scalars ----------------------------------------------------------------------------------
extern uint32_t totalvertex;    // vertices in the store, <= MAXVERTICES (loader)
extern uint32_t Numb;           // triangles in the store, <= MAXPOLYS (loader)
extern uint32_t polys;          // triangles the draw routines walk; start-up copies Numb
extern int32_t radius;          // largest |coordinate| stored, before centering (loader)
extern float scal;              // scale applied to every coordinate read (start-up)
extern FILE* in;                // the open model file (start-up, closed by the loader)

// Allocates the fourteen arrays in order, each checked before the next. On a failure prints
// "Fatal error: Allocation of %s" with the array's label (no line feed) and answers false;
// the arrays already allocated are kept. Called once, first thing at start-up.
bool scene_allocate();

// ---- The loader (plg.cpp) ---------------------------------------------------------------------
// Loader results other than 0. -1 and -4 to -10 are the PLG format's own; -11 and below are
// the refusals that keep the store and the renderer's arithmetic sound.
enum PlgError : int {
    PLG_NO_OBJECT_LINE = -1,        // an object line with fewer than three words
    PLG_VERTICES_ENDED = -4,        // the file ends inside the vertex lines
    PLG_VERTEX_NUMBERS = -5,        // a vertex line without three numbers
    PLG_POLYGONS_ENDED = -6,        // the file ends inside the polygon lines
    PLG_NO_COLOUR = -7,             // a polygon line without any token
    PLG_NO_CORNER_COUNT = -8,       // a polygon line without its corner count
    PLG_NO_INDEX = -9,              // a polygon line missing one of its vertex indices
    PLG_TOO_MANY_CORNERS = -10,     // a corner count above 4
    PLG_TOO_MANY_VERTICES = -11,    // more than MAXVERTICES vertices in the file
    PLG_TOO_MANY_TRIANGLES = -12,   // more than MAXPOLYS triangles once quads are split
    PLG_NEGATIVE_COUNT = -13,       // an object line with a negative vertex or polygon count
    PLG_INDEX_OUTSIDE = -14,        // a vertex index outside 0 .. vertex count - 1 of its object
    PLG_COORD_RANGE = -15,          // a scaled coordinate not a number or beyond 32 bits
    PLG_COORD_TOO_LARGE = -16,      // a stored coordinate beyond PLG_COORD_LIMIT
    PLG_WORD_TOO_LONG = -17,        // an object-line word of 100 characters or more
};

// Loads a PLG model from `file`, scaled by `scal`. Prints "Reading %s with %d vertexes and %d
// polygons...\n" for every object. 0 on success (the file is then closed), else one of the
// PlgError codes (the file stays open; start-up closes it). Never writes past the arrays.
int load_plg(FILE* file);
// The line start-up prints after "Trouble loading the Plg File:" for a loader result, or
// nullptr for a result that has none.
const char* plg_error_line(int code);

// ---- The preparation (prepare.cpp), run once by start-up after a successful load -----------
// Moves the model's bounding-box midpoint (per axis, truncated toward zero) to the origin.
void center_objects();
// Face normals, vertex normals of length 127 and the `always` flags; prints "I found %d
// non-colorable polygons.\n" (a count of vertices) and waits for a key when there are any.
void fixkaueta();
// Triangle centroids.
void fixcenters();
