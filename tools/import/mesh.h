// The import's working model: a triangle mesh with one colour word per triangle, and the
// counts the import reports as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A triangle mesh as read: float positions, corners naming them, and for each triangle an
// index into `colours` (the colour words of an old PLG file, kept as written). A mesh read
// through assimp has no colour words; its triangles get DEFAULT_COLOUR when written.
struct Mesh {
    std::vector<float> positions;       // x, y, z per vertex
    std::vector<uint32_t> triangles;    // three vertex numbers per triangle, counter-clockwise outward
    std::vector<uint32_t> colour_of;    // per triangle, empty when the source had no colours
    std::vector<std::string> colours;   // the distinct colour words

    size_t vertex_count() const { return positions.size() / 3; }
    size_t triangle_count() const { return triangles.size() / 3; }
};

// The colour word written for triangles that have none of their own.
inline constexpr char DEFAULT_COLOUR[] = "0x11FF";

// Which way is up in the source model. The written file is Y-up.
enum class UpAxis { Guess, PlusX, MinusX, PlusY, MinusY, PlusZ, MinusZ };

// The up axis files of a format usually have, by the file name's lower-case extension: STL,
// 3MF and AMF come from CAD programs and slicers, which are Z-up; other formats are taken as
// Y-up unless the reader knows better (assimp turns Collada, 3DS and .blend files to Y-up itself).
inline UpAxis up_of_extension(const std::string& lower_ext) {
    return lower_ext == "stl" || lower_ext == "3mf" || lower_ext == "amf" ? UpAxis::PlusZ : UpAxis::PlusY;
}

// What the import did, for its report on standard error.
struct ImportStats {
    std::string format;                 // the reader's name for the file's format
    size_t objects = 0;                 // meshes placed in the scene (instances count each time)
    size_t input_triangles = 0;
    size_t input_vertices = 0;
    size_t dropped_primitives = 0;      // points and lines, or polygons of fewer than 3 corners
    UpAxis up = UpAxis::PlusY;          // the source's up axis as used
    size_t welded_vertices = 0;         // vertices left after welding
    size_t degenerate = 0;              // triangles removed: repeated corner or no area
    size_t duplicates = 0;              // triangles removed: the same corners as another
    size_t sheets = 0;                  // triangles removed: another's corners in opposite order
    size_t unused_vertices = 0;         // vertices removed because no triangle used them
    size_t reoriented = 0;              // triangles turned to agree with their neighbours
    size_t inside_out = 0;              // closed parts turned right because their volume was negative
    size_t simplified_from = 0;         // triangles before simplification (0: none ran)
    size_t simplified_to = 0;
    size_t folds_before = 0;            // folded edges before and after simplification
    size_t folds_after = 0;
    size_t folds_repaired = 0;          // edges flipped to undo folds simplification made
    size_t crease_splits = 0;           // vertices added along creases
    size_t output_vertices = 0;
    size_t output_triangles = 0;
    double scale = 0;                   // file units per model unit
    double seconds = 0;
    bool plg_strict = false;            // a PLG file that the viewer reads as it is
    std::string old_plg_dialect;        // a PLG file's old dialects ("comments, ..."; "": none)
};
