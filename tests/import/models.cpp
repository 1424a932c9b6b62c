// Models for the import's tests and benchmark (see models.h).
#include "import/models.h"

#include <cmath>
#include <cstdint>
#include <sstream>

// Builds closed triangle meshes and serialises them. Positions are flat xyz triples and triangles
// are flat index triples into them, and the writers keep the corner order, so the winding set here
// reaches the files. OBJ and OFF keep shared vertices, while STL repeats them: a cube's 8 become
// 36 corners.
Mesh make_sphere(int rings, int segments, double bumps) {
    Mesh m;
    auto add = [&](double th, double ph) {
        double x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
        // The radius stays within 1 ± bumps, so a size below 1 keeps the surface clear of the
        // origin.
        double r = 1 + bumps * std::sin(5 * x + 1) * std::cos(4 * y) * std::sin(3 * z + 2);
        m.positions.insert(m.positions.end(), {float(r * x), float(r * y), float(r * z)});
    };
    add(0, 0);   // north pole, 0
    for (int i = 1; i < rings; i++)
        for (int j = 0; j < segments; j++) add(M_PI * i / rings, 2 * M_PI * j / segments);
    add(M_PI, 0);   // south pole
    const uint32_t south = uint32_t(m.vertex_count() - 1);
    // Valid for i from 1 to rings - 1. The modulo closes the seam: with 16 segments, ring(1, 16)
    // is 1, the same vertex as ring(1, 0).
    auto ring = [&](int i, int j) { return uint32_t(1 + (i - 1) * segments + (j % segments)); };
    // Seen from outside with y up, going round in -phi order is counter-clockwise.
    for (int j = 0; j < segments; j++) m.triangles.insert(m.triangles.end(), {0, ring(1, j + 1), ring(1, j)});
    for (int i = 1; i < rings - 1; i++)
        for (int j = 0; j < segments; j++) {
            uint32_t a = ring(i, j), b = ring(i, j + 1), c = ring(i + 1, j + 1), d = ring(i + 1, j);
            m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
        }
    // The order of j is the reverse of the north fan's, because this pole is seen from below.
    for (int j = 0; j < segments; j++)
        m.triangles.insert(m.triangles.end(), {south, ring(rings - 1, j), ring(rings - 1, j + 1)});
    return m;
}

Mesh make_box(double sx, double sy, double sz) {
    Mesh m;
    // Bits 0, 1 and 2 of i choose the positive side on x, y and z: corner 5 is +x, -y, +z.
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
    // OBJ counts vertices from 1, hence the + 1; OFF below counts from 0.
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
    // An 80-byte header, a 4-byte count, then 50 bytes per triangle: a cube takes 84 + 12 * 50 =
    // 684 bytes. Numbers are copied in the host's byte order, and STL expects little-endian.
    std::string out(80, '\0');
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    uint32_t count = uint32_t(mesh.triangle_count());
    put(&count, 4);
    for (size_t t = 0; t < count; t++) {
        // A zero normal leaves the facing to be worked out from the corner order.
        float normal[3] = {0, 0, 0};
        put(normal, 12);
        for (int k = 0; k < 3; k++) put(&mesh.positions[3 * mesh.triangles[3 * t + k]], 12);
        uint16_t attributes = 0;
        put(&attributes, 2);
    }
    return out;
}

