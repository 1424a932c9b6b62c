// The reader of old PLG files, the dialect that early 1990s files use beyond what the
// viewer's strict loader takes: `#` comments to the end of the line, a DOS end-of-file byte,
// CRLF line ends, blank and whitespace-only lines anywhere, colour words in decimal or hex
// (kept exactly as written), polygons of any number of corners (concave ones too), several
// objects, and multi-resolution files (the objects between `#MULTI` and `#END` are versions
// of one model; the one with the most polygons is kept).
#pragma once

#include <string>

#include "tools/import/mesh.h"

// The most corners a polygon line may have.
inline constexpr size_t OLD_PLG_MAX_CORNERS = 4096;

// Reads the text of an old PLG file. Polygons are one-sided and listed clockwise as seen
// from their visible side, as the viewer draws them; the mesh gets them counter-clockwise.
// Polygons of one or two corners (points and lines) are dropped. Errors name the line:
// "line 12: ...".
bool read_old_plg(const std::string& text, Mesh& mesh, ImportStats& stats, std::string& error);

// Splits a simple polygon (given as 3D points, in order) into corners.size() - 2 triangles of
// indices into `corners`, each in the polygon's own turning sense; concave polygons are cut
// at their ears.
void triangulate_polygon(const std::vector<float>& points, std::vector<uint32_t>& triangles);
