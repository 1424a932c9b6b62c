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

Mesh make_sphere(int rings, int segments, double bumps) {
    Mesh m;
    auto add = [&](double th, double ph) {
        double x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
        double r = 1 + bumps * std::sin(5 * x + 1) * std::cos(4 * y) * std::sin(3 * z + 2);
        m.positions.insert(m.positions.end(), {float(r * x), float(r * y), float(r * z)});
    };
    add(0, 0);   // north pole, 0
    for (int i = 1; i < rings; i++)
        for (int j = 0; j < segments; j++) add(M_PI * i / rings, 2 * M_PI * j / segments);
    add(M_PI, 0);   // south pole
    const uint32_t south = uint32_t(m.vertex_count() - 1);
    auto ring = [&](int i, int j) { return uint32_t(1 + (i - 1) * segments + (j % segments)); };
    // Seen from outside with y up, going round in -phi order is counter-clockwise.
    for (int j = 0; j < segments; j++) m.triangles.insert(m.triangles.end(), {0, ring(1, j + 1), ring(1, j)});
    for (int i = 1; i < rings - 1; i++)
        for (int j = 0; j < segments; j++) {
            uint32_t a = ring(i, j), b = ring(i, j + 1), c = ring(i + 1, j + 1), d = ring(i + 1, j);
            m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
        }
    for (int j = 0; j < segments; j++)
        m.triangles.insert(m.triangles.end(), {south, ring(rings - 1, j), ring(rings - 1, j + 1)});
    return m;
}

Mesh make_box(double sx, double sy, double sz) {
    Mesh m;
    for (int i = 0; i < 8; i++)
        m.positions.insert(m.positions.end(), {float((i & 1 ? 0.5 : -0.5) * sx), float((i & 2 ? 0.5 : -0.5) * sy),
                                               float((i & 4 ? 0.5 : -0.5) * sz)});
    // Faces as quads (counter-clockwise seen from outside), two triangles each.
    const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) m.triangles.insert(m.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return m;
}

Mesh make_cube() { return make_box(2, 2, 2); }

std::string obj_text(const Mesh& mesh) {
    std::ostringstream out;
    for (size_t v = 0; v < mesh.vertex_count(); v++)
        out << "v " << mesh.positions[3 * v] << " " << mesh.positions[3 * v + 1] << " " << mesh.positions[3 * v + 2] << "\n";
    for (size_t t = 0; t < mesh.triangle_count(); t++)
        out << "f " << mesh.triangles[3 * t] + 1 << " " << mesh.triangles[3 * t + 1] + 1 << " "
            << mesh.triangles[3 * t + 2] + 1 << "\n";
    return out.str();
}

std::string off_text(const Mesh& mesh) {
    std::ostringstream out;
    out << "OFF\n" << mesh.vertex_count() << " " << mesh.triangle_count() << " 0\n";
    for (size_t v = 0; v < mesh.vertex_count(); v++)
        out << mesh.positions[3 * v] << " " << mesh.positions[3 * v + 1] << " " << mesh.positions[3 * v + 2] << "\n";
    for (size_t t = 0; t < mesh.triangle_count(); t++)
        out << "3 " << mesh.triangles[3 * t] << " " << mesh.triangles[3 * t + 1] << " " << mesh.triangles[3 * t + 2] << "\n";
    return out.str();
}

std::string stl_binary(const Mesh& mesh) {
    std::string out(80, '\0');
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    uint32_t count = uint32_t(mesh.triangle_count());
    put(&count, 4);
    for (size_t t = 0; t < count; t++) {
        float normal[3] = {0, 0, 0};
        put(normal, 12);
        for (int k = 0; k < 3; k++) put(&mesh.positions[3 * mesh.triangles[3 * t + k]], 12);
        uint16_t attributes = 0;
        put(&attributes, 2);
    }
    return out;
}

bool export_mesh(const Mesh& mesh, const std::string& format_id, const std::string& path, std::string* error) {
    // Through an OBJ text read back by assimp: its scene has the material and node every
    // exporter expects.
    Assimp::Importer importer;
    std::string text = obj_text(mesh);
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
    with_env.insert(with_env.end(), env.begin(), env.end());
    with_env.push_back(GLINTORB_IMPORT_EXE);
    with_env.insert(with_env.end(), args.begin(), args.end());
    return run_program("/usr/bin/env", with_env, "", "");
}

Loaded load_with_program(const std::string& path) {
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
        int64_t ax = p[1][0] - p[0][0], ay = p[1][1] - p[0][1], az = p[1][2] - p[0][2];
        int64_t bx = p[2][0] - p[0][0], by = p[2][1] - p[0][1], bz = p[2][2] - p[0][2];
        int64_t n[3] = {ay * bz - by * az, az * bx - bz * ax, ax * by - bx * ay};
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 3; a++) sums[3 * size_t(l.corners[3 * t + k]) + a] += n[a];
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
