// The renderer: trigonometric tables and the camera (view.cpp), the solid pipeline
// (solid.cpp), the wireframe view with its line clipper (wire.cpp); the triangle filler is
// envmap.h.
//
// Reads the scene store (scene/scene.h), MAXX, MAXY, screen and w_screen (driver/driver.h);
// writes the per-frame arrays of the store and the dirty band.
#pragma once

#include <cstdint>

// ---- Tables and camera (view.cpp) -----------------------------------------------------------
extern int32_t* msin;   // 1440 entries: trunc(256 sin(i deg)); angle a at index a + 720
extern int32_t* mcos;   // 1440 entries: trunc(256 cos(i deg))
extern int32_t th;      // azimuth, degrees
extern int32_t phi;     // polar angle from +z, degrees
extern int32_t mi;      // eye distance, model units
// View matrix scaled by 512: first digit the input (x, y, z, 1), second the output
// (right, down, depth).
extern int32_t matrix00, matrix01, matrix02;
extern int32_t matrix10, matrix11, matrix12;
extern int32_t matrix20, matrix21, matrix22;
extern int32_t matrix32;
extern int32_t eye_x, eye_y, eye_z;   // eye position, model units

// Allocates and fills msin and mcos; on failure prints its message and ends the program.
void buildmysins();
// Builds the matrix and the eye from th, phi and mi (the loop's step 10).
void setup_view();
// Turns every vertex normal into a map column and row (kkauetox, kkauetoy).
void rotate_katheta();

// ---- Shared by both views (project.cpp) ------------------------------------------------------
// Projects every vertex into trans and visible; with_depth also fills Zdepth (solid view).
void project_vertices(bool with_depth);
// The culling rule of both views: all three corners in front of the eye, and the triangle
// facing the eye (or let through by the `always` override).
bool triangle_drawn(uint32_t k);

// ---- Solid view (solid.cpp) -----------------------------------------------------------------
void drawpolys();
int sort_function(const void* p, const void* q);

// ---- Wireframe view (wire.cpp) --------------------------------------------------------------
void drawwirepolys();
void mvgaline(long x1, long y1, long x2, long y2, char colour);
void code(long x, long y, char* c);
