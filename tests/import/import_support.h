// Support for the import's tests: models written through assimp's exporters, running
// glintorb-import, and loading what it wrote with the viewer's own loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/models.h"
#include "support/support.h"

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
