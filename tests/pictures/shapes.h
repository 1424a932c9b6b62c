// Shapes people take pictures of, as model files: boxes and a capped cylinder, centred on the
// origin, with three corners of their own per triangle as CAD programs write them.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace shapes {

using Point = std::array<double, 3>;
using Triangle = std::array<Point, 3>;

// Corners in the order whose (P1 - P0) x (P2 - P0) points into the solid, toward `inside`.
inline Triangle inward(Triangle t, const Point& inside) {
    Point a{t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    Point b{t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    Point n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double toward = 0;
    for (int i = 0; i < 3; i++) toward += n[i] * (inside[i] - t[0][i]);
    if (toward < 0) std::swap(t[1], t[2]);
    return t;
}

inline std::vector<Triangle> box(double w, double h, double d) {
    std::vector<Triangle> out;
    Point half{w / 2, h / 2, d / 2};
    for (int axis = 0; axis < 3; axis++) {
        for (double side : {-1.0, 1.0}) {
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            auto corner = [&](double su, double sv) {
                Point p{};
                p[axis] = side * half[axis];
                p[u] = su * half[u];
                p[v] = sv * half[v];
                return p;
            };
            out.push_back(inward({corner(-1, -1), corner(1, -1), corner(1, 1)}, {0, 0, 0}));
            out.push_back(inward({corner(-1, -1), corner(1, 1), corner(-1, 1)}, {0, 0, 0}));
        }
    }
    return out;
}

inline std::vector<Triangle> cylinder(double radius, double height, int sides) {
    std::vector<Triangle> out;
    const double pi = 3.14159265358979;
    for (int i = 0; i < sides; i++) {
        double a0 = 2 * pi * i / sides, a1 = 2 * pi * (i + 1) / sides;
        Point b0{radius * std::cos(a0), -height / 2, radius * std::sin(a0)};
        Point b1{radius * std::cos(a1), -height / 2, radius * std::sin(a1)};
        Point t0{b0[0], height / 2, b0[2]}, t1{b1[0], height / 2, b1[2]};
        out.push_back(inward({b0, b1, t1}, {0, 0, 0}));
        out.push_back(inward({b0, t1, t0}, {0, 0, 0}));
        out.push_back(inward({Point{0, -height / 2, 0}, b0, b1}, {0, 0, 0}));
        out.push_back(inward({Point{0, height / 2, 0}, t0, t1}, {0, 0, 0}));
    }
    return out;
}

// One object, three corners of its own per triangle, whole-number coordinates.
inline std::string plg(const std::vector<Triangle>& triangles) {
    std::ostringstream text;
    text << "shape " << triangles.size() * 3 << " " << triangles.size() << "\n";
    for (const Triangle& t : triangles) {
        for (const Point& p : t) text << std::lround(p[0]) << " " << std::lround(p[1]) << " " << std::lround(p[2]) << "\n";
    }
    for (size_t k = 0; k < triangles.size(); k++) text << "1 3 " << 3 * k << " " << 3 * k + 1 << " " << 3 * k + 2 << "\n";
    return text.str();
}

// ASCII STL, corners counter-clockwise seen from outside.
inline std::string stl(const std::vector<Triangle>& triangles) {
    std::ostringstream text;
    text << "solid shape\n";
    for (const Triangle& t : triangles) {
        text << " facet normal 0 0 0\n  outer loop\n";
        for (int i : {0, 2, 1}) text << "   vertex " << t[i][0] << " " << t[i][1] << " " << t[i][2] << "\n";
        text << "  endloop\n endfacet\n";
    }
    text << "endsolid shape\n";
    return text.str();
}

}  // namespace shapes

// A box w x h x d as a PLG file of 12 triangles.
inline std::string box_plg(double w, double h, double d) { return shapes::plg(shapes::box(w, h, d)); }
inline std::string box_stl(double w, double h, double d) { return shapes::stl(shapes::box(w, h, d)); }
// A cylinder standing on the file's y axis (up), `sides` faces around.
inline std::string cylinder_plg(double radius, double height, int sides) {
    return shapes::plg(shapes::cylinder(radius, height, sides));
}
