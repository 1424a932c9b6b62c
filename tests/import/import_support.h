// Support for the import's tests: small models written in several formats, running
// glintorb-import, and loading what it wrote with the viewer's own loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/support.h"
#include "tools/import/mesh.h"

// A UV sphere of radius 1 around the origin, counter-clockwise outward: rings x segments
// quads, the poles fans. Welded, it has segments * (rings - 1) + 2 vertices and
// 2 * segments * (rings - 1) triangles.
Mesh make_sphere(int rings, int segments, double bumps = 0);
// A cube from -1 to 1, counter-clockwise outward, 8 vertices and 12 triangles.
Mesh make_cube();
// A box of the given size with its centre at the origin, stretched along one axis.
Mesh make_box(double sx, double sy, double sz);

// The mesh as OBJ text, and as a binary STL file (every triangle its own three corners).
std::string obj_text(const Mesh& mesh);
std::string stl_binary(const Mesh& mesh);
std::string off_text(const Mesh& mesh);
// Writes `mesh` with assimp's exporter for `format_id` (obj, stlb, ply, gltf2, glb2, collada,
// 3ds, x, fbx, ...) to `path`; false when the exporter fails.
bool export_mesh(const Mesh& mesh, const std::string& format_id, const std::string& path, std::string* error);

// Runs glintorb-import IN OUT [args...].
RunResult run_import(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// A PLG file as the viewer's loader reads it (coordinates as it stores them).
struct Loaded {
    int result = -999;
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    int32_t radius = 0;
    std::vector<int32_t> xyz;
    std::vector<int32_t> corners;
    // Vertices whose summed normal is zero: the viewer would stop on its "non-colorable" line.
    uint32_t zero_normals = 0;
    // Six times the enclosed volume with the corners in the file's order (negative for a
    // closed mesh written for the viewer's culling: clockwise seen from outside).
    double volume6 = 0;
    // Extent of the stored coordinates on each axis.
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
};
Loaded load_with_program(const std::string& path);

// The first tokens of the file's polygon lines (its colour words), in order.
std::vector<std::string> plg_colours(const std::string& path);
