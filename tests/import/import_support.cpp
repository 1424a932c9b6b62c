// Support for the import's tests (see import_support.h).
#include "import/import_support.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "scene/scene.h"

// Covers both ends of an import test: a mesh goes out through assimp, the importer runs as a child
// process, and its output is read back either by the scene loader or as plain text. The loader
// works in the scene's global buffers, so load_with_program copies what it needs into a Loaded
// that later loads cannot change.
bool export_mesh(const Mesh& mesh, const std::string& format_id, const std::string& path, std::string* error) {
    // Through an OBJ text read back by assimp: its scene has the material and node every
    // exporter expects.
    Assimp::Importer importer;
    std::string text = obj_text(mesh);
    // The importer owns the scene, so it must outlive the export. Flags of 0 ask for no
    // post-processing.
    const aiScene* scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "obj");
    if (!scene) {
        *error = importer.GetErrorString();
        return false;
    }
    Assimp::Exporter exporter;
    if (exporter.Export(scene, format_id, path) != AI_SUCCESS) {
        *error = exporter.GetErrorString();
        return false;
    }
    return true;
}

RunResult run_import(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    if (env.empty()) return run_program(GLINTORB_IMPORT_EXE, args, "", "");
    // The environment goes to the child through `env`.
    std::vector<std::string> with_env = {"-i"};
    // env reads NAME=value words up to the first word without "=", so the variables must precede
    // the program. With -i the child sees these variables alone.
    with_env.insert(with_env.end(), env.begin(), env.end());
    with_env.push_back(GLINTORB_IMPORT_EXE);
    with_env.insert(with_env.end(), args.begin(), args.end());
    return run_program("/usr/bin/env", with_env, "", "");
}

Loaded load_with_program(const std::string& path) {
    // The buffers are allocated once per process, or not at all if trans shows they exist. After a
    // failed allocation each call returns the default result, -999.
    static const bool ready = trans != nullptr || scene_allocate();
    Loaded l;
    if (!ready) return l;
    scal = 1.0f;
    std::FILE* file = std::fopen(path.c_str(), "rt");
    if (!file) return l;
    l.result = load_plg(file);
    if (l.result != 0) {
        std::fclose(file);
        return l;
    }
    l.vertices = totalvertex;
    l.triangles = Numb;
    l.radius = radius;
    l.xyz.assign(vertex, vertex + 3 * size_t(totalvertex));
    l.corners.assign(wpoly, wpoly + 3 * size_t(Numb));
    std::vector<int64_t> sums(3 * size_t(totalvertex), 0);
    for (uint32_t t = 0; t < Numb; t++) {
        const int32_t* p[3];
        for (int k = 0; k < 3; k++) p[k] = &l.xyz[3 * size_t(l.corners[3 * t + k])];
        // The subtraction happens in 32 bits before widening, so coordinates must stay below half
        // the int32 range; the products below need 64.
        int64_t ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
        int64_t bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
        int64_t n[3] = {ay * bz - by * az, az * bx - bz * ax, ax * by - bx * ay};
        // Unnormalised normals weight each face by its area, and integer sums make the zero test
        // below exact. A vertex in no triangle also counts as zero.
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) sums[3 * size_t(l.corners[3 * t + k]) + a] += n[a];
        // Corner 0 · (corner 1 × corner 2) is six times the signed volume of the tetrahedron with
        // the origin.
        l.volume6 += double(p[0][0]) * (double(p[1][1]) * p[2][2] - double(p[1][2]) * p[2][1]) +
                     double(p[0][1]) * (double(p[1][2]) * p[2][0] - double(p[1][0]) * p[2][2]) +
                     double(p[0][2]) * (double(p[1][0]) * p[2][1] - double(p[1][1]) * p[2][0]);
    }
    for (uint32_t v = 0; v < totalvertex; v++)
        if (sums[3 * v] == 0 && sums[3 * v + 1] == 0 && sums[3 * v + 2] == 0) l.zero_normals++;
    for (int a = 0; a < 3; a++) {
        l.lo[a] = INT32_MAX, l.hi[a] = INT32_MIN;
        for (uint32_t v = 0; v < totalvertex; v++) {
            l.lo[a] = std::min(l.lo[a], l.xyz[3 * v + a]);
            l.hi[a] = std::max(l.hi[a], l.xyz[3 * v + a]);
        }
    }
    return l;
}

std::vector<std::string> plg_colours(const std::string& path) {
    std::istringstream in(read_file(path));
    std::string line, name;
    long vertices = 0, polygons = 0;
    std::getline(in, line);
    std::istringstream(line) >> name >> vertices >> polygons;
    for (long v = 0; v < vertices; v++) std::getline(in, line);
    std::vector<std::string> colours;
    for (long p = 0; p < polygons && std::getline(in, line); p++) {
        std::string colour;
        std::istringstream(line) >> colour;
        colours.push_back(colour);
    }
    return colours;
}
