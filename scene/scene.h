// The scene store, the PLG loader and the one-time preparation of the model.
//
// Fixed-capacity arrays allocated once by start-up (scene_allocate), filled by load_plg
// (vertex, wpoly, counts, radius), completed by the preparation (centering, fixkaueta,
// fixcenters) and then read by the renderer, which also rewrites the per-frame arrays.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int MAXVERTICES = 15000;   // capacity of every per-vertex array
constexpr int MAXPOLYS = 15000;      // capacity of every per-triangle array

// ---- Per-vertex arrays ----------------------------------------------------------------------
extern int32_t* trans;          // [2i] screen column, [2i+1] screen row (renderer, each frame)
extern unsigned char* visible;  // 1 when the vertex lies in front of the eye (renderer)
extern int32_t* kauetox;        // vertex normal, length 127 (fixkaueta)
extern int32_t* kauetoy;
extern int32_t* kauetoz;
extern int32_t* kkauetox;       // map column of the rotated normal (rotate_katheta)
extern int32_t* kkauetoy;       // map row of the rotated normal (rotate_katheta)
extern int32_t* Zdepth;         // squared distance from the eye (drawpolys)
extern unsigned char* always;   // 1 where the summed normal had zero length (fixkaueta)
extern int32_t* vertex;         // [3i] x, [3i+1] y, [3i+2] z, model units (loader, centering)

// ---- Per-triangle arrays --------------------------------------------------------------------
extern int32_t* normals;        // [3k..3k+2] face normal, not normalised (fixkaueta)
extern int32_t* centers;        // [3k..3k+2] centroid (fixcenters)
extern int32_t* wpoly;          // [3k..3k+2] corner vertex numbers (loader)
extern int32_t* poly_Zdepth;    // [2n] depth key, [2n+1] triangle number (drawpolys)

// ---- Scalars --------------------------------------------------------------------------------
extern uint32_t totalvertex;    // vertices in the store (loader)
extern uint32_t Numb;           // triangles in the store (loader)
extern uint32_t polys;          // triangles the draw routines walk; start-up copies Numb
extern int32_t radius;          // largest |coordinate| stored, before centering (loader)
extern float scal;              // scale applied to every coordinate read (start-up)
extern FILE* in;                // the open model file (start-up, closed by the loader)

// Allocates the fourteen arrays in order. On a failure prints "Fatal error: Allocation of %s"
// with the array's label and answers false.
bool scene_allocate();

// Loads a PLG model from `file`. 0 on success (the file is then closed), else a negative code
// (the file stays open). plg_error_line gives the line start-up prints for a code, or nullptr.
int load_plg(FILE* file);
const char* plg_error_line(int code);

// Moves the model's bounding-box midpoint to the origin.
void center_objects();
// Face normals, vertex normals of length 127 and the `always` flags; reports vertices
// without a usable normal and waits for a key.
void fixkaueta();
// Triangle centroids.
void fixcenters();
