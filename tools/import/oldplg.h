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

// What of the old dialects a file uses: each is something the viewer's own loader reads
// otherwise than this reader does, or refuses. A file that uses none of them is the viewer's
// own PLG, which it reads as it is (blank lines, CRLF line ends, hex colour words, quads and
// several objects are all its own).
struct OldPlgDialect {
    bool comments = false;           // a '#' anywhere (comments, #MULTI blocks)
    bool end_of_file_byte = false;   // the DOS end-of-file byte
    bool stray_carriage_return = false;   // a carriage return that does not end a line
    bool control_characters = false; // bytes below 32 other than tab, line feed, carriage return
    bool space_lines = false;        // lines of only spaces and tabs (the viewer's blank lines are empty)
    bool long_lines = false;         // lines the viewer would read in pieces (more than 998 bytes)
    bool long_words = false;         // object-line words the viewer refuses (more than 99 bytes)
    bool many_corners = false;       // polygons of more than 4 corners
    bool few_corners = false;        // polygons of 1 or 2 corners

    // The viewer reads the file as it is.
    bool strict() const;
    // What the file uses, for a message: "comments, polygons of more than 4 corners".
    std::string describe() const;
};

// Reads the text of an old PLG file. Polygons are one-sided and listed clockwise as seen
// from their visible side, as the viewer draws them; the mesh gets them counter-clockwise.
// Polygons of one or two corners (points and lines) are dropped. Errors name the line:
// "line 12: ...". When `dialect` is given, it says what of the old dialects the file uses
// (complete when the file was read).
bool read_old_plg(const std::string& text, Mesh& mesh, ImportStats& stats, std::string& error,
                  OldPlgDialect* dialect = nullptr);

// Splits a simple polygon (given as 3D points, in order) into corners.size() - 2 triangles of
// indices into `corners`, each in the polygon's own turning sense; concave polygons are cut
// at their ears.
void triangulate_polygon(const std::vector<float>& points, std::vector<uint32_t>& triangles);
