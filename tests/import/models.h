// Models the import's tests and benchmark make: spheres (smooth or bumpy), boxes, and their
// text and binary files.
#pragma once

#include <string>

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
