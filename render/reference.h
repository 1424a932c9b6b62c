// The plain versions of the per-frame routines that have faster counterparts: kept as the
// reference the faster ones must match frame for frame (same pixels, same dirty band). Only
// the comparison tests and the benchmarks call them; the program draws with the fast ones.
#pragma once

// drawpolys as written first: every vertex projected (project_vertices), qsort with
// sort_function, GouraudFill_Tri_reference for every surviving triangle.
void drawpolys_reference();
// drawwirepolys as written first: every vertex projected, mvgaline_reference for every edge.
void drawwirepolys_reference();
// mvgaline as written first: clip_segment for every segment, then line_reference.
void mvgaline_reference(long x1, long y1, long x2, long y2, char colour);
// VESALine as written first, on `screen`: VESAPlot for every pixel.
void line_reference(int x1, int y1, int x2, int y2, int colour);
// rotate_katheta as written first.
void rotate_katheta_reference();
