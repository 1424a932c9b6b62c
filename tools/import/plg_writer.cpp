// The PLG writer (see pipeline.h): the object's name and the file's text.
#include "tools/import/pipeline.h"

#include <cctype>
#include <cstdio>
#include <string>

// Cuts at the first dot, not the last: "models/ship.v2.obj" gives "ship". A leading dot is not a
// cut, so ".obj" gives "obj". Other characters are dropped rather than replaced, and the name
// stops at 40.
std::string object_name(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    std::string name;
    for (char c : base) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
        if (name.size() == 40) break;
    }
    // An empty name would leave the header line starting with the vertex count, one field short.
    return name.empty() ? "model" : name;
}

std::string plg_text(const IntMesh& mesh, const std::string& name) {
    std::string text;
    text.reserve(32 * (mesh.vertex_count() + mesh.triangle_count()) + 64);
    text += name + " " + std::to_string(mesh.vertex_count()) + " " + std::to_string(mesh.triangle_count()) + "\n";
    // Room enough for three 32-bit numbers of at most 11 characters each. The colour has no such
    // bound, so it is appended to `text` separately.
    char line[96];
    for (size_t v = 0; v < mesh.vertex_count(); v++) {
        std::snprintf(line, sizeof line, "%d %d %d\n", mesh.xyz[3 * v], mesh.xyz[3 * v + 1], mesh.xyz[3 * v + 2]);
        text += line;
    }
    for (size_t t = 0; t < mesh.triangle_count(); t++) {
        // A missing or out-of-range colour index falls back to DEFAULT_COLOUR. The reference keeps
        // the temporary string alive until the end of the loop body.
        const std::string& colour =
            mesh.colour_of.empty() || mesh.colour_of[t] >= mesh.colours.size() ? std::string(DEFAULT_COLOUR)
                                                                                : mesh.colours[mesh.colour_of[t]];
        // The viewer keeps a triangle whose normal points away from the eye, so the corners go
        // clockwise seen from outside.
        std::snprintf(line, sizeof line, " 3 %u %u %u\n", mesh.triangles[3 * t], mesh.triangles[3 * t + 2],
                      mesh.triangles[3 * t + 1]);
        text += colour;
        text += line;
    }
    return text;
}
