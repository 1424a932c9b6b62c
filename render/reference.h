// The plain versions of the per-frame routines that have faster counterparts: kept as the
// reference the faster ones must match frame for frame (same pixels, same dirty band). Only
// the comparison tests and the benchmarks call them; the program draws with the fast ones.
#pragma once

// Projects every vertex into trans and visible; with_depth also fills Zdepth (solid view), as
// project_and_cull does for every vertex. A vertex at or behind the eye plane repeats the
// screen position last computed, kept across frames (it is never read). Used by the plain
// views below and by the projection's tests.
void project_vertices(bool with_depth);

// drawpolys as written first: every vertex projected (project_vertices), a stable sort with
// sort_function (equal depths in triangle order), GouraudFill_Tri_reference for every
// surviving triangle.
void drawpolys_reference();
// drawwirepolys as written first: every vertex projected, mvgaline_reference for every edge.
void drawwirepolys_reference();
// mvgaline as written first: clip_segment for every segment, then line_reference.
void mvgaline_reference(long x1, long y1, long x2, long y2, char colour);
// VESALine as written first, on `screen`: VESAPlot for every pixel.
void line_reference(int x1, int y1, int x2, int y2, int colour);
// rotate_katheta as written first.
void rotate_katheta_reference();
