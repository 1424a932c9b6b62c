// The wireframe view end to end: the bundled cube through glintorb-headless, W pressed and
// released, zoomed out with V, and the screenshot checked against the cube's own geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/common/png_image.h"
#include "support/support.h"

namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Point2 {
    double x, y;
};

// The camera of the report's th, phi and mi, in exact trigonometry: focal length 256 pixels,
// screen centre (159, 99), right axis (-sin t, cos t, 0), down axis (cos t cos p, sin t cos p,
// -sin p), looking from the eye at the origin.
struct Camera {
    Vec eye, right, down, forward;
    Camera(int th, int phi, int mi) {
        const double t = th * M_PI / 180, p = phi * M_PI / 180;
        eye = {mi * std::cos(t) * std::sin(p), mi * std::sin(t) * std::sin(p), mi * std::cos(p)};
        right = {-std::sin(t), std::cos(t), 0};
        down = {std::cos(t) * std::cos(p), std::sin(t) * std::cos(p), -std::sin(p)};
        forward = {-eye.x / mi, -eye.y / mi, -eye.z / mi};
    }
    Point2 project(Vec v) const {
        const double depth = dot(v - eye, forward);
        return {159 + 256 * dot(v, right) / depth, 99 + 256 * dot(v, down) / depth};
    }
};

double segment_distance(Point2 p, Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Edge {
    Point2 a, b;
};

TEST(WireframeRun, TheCubeShowsItsFrontEdgesOnly) {
    ScratchDir dir("wire-run");
    dir.add_default_envmap();
    dir.write("cube.plg", read_file(data_path("cube.plg")));
    // W held from the start and released 50 ms later: the first pass waits for the release and
    // switches to the wireframe. dmi = 350 and V held for one pass take the eye from 150 to
    // 500, where the whole cube is in the frame. The shot is taken two frames after that.
    RunResult r = run_headless({"--ticks-per-frame", "1", "--keys", "0:+w,0+50ms:-w,1:+v,2:-v,6:+esc",
                                "--shot", "4:" + dir.file("wire.png"), "--", "cube.plg", "2", "2", "350"},
                               "1 ", dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    int mi = 0, th = 0, phi = 0;
    const size_t report = r.out.find("Distance: ");
    ASSERT_NE(report, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + report, "Distance: %d, theta:%d, phi:%d", &mi, &th, &phi), 3);
    ASSERT_GE(mi, 500) << "the zoom did not happen";

    IndexedImage shot;
    std::string error;
    ASSERT_TRUE(png_read_indexed(dir.file("wire.png"), shot, &error)) << error;
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 200);
    auto lit = [&](int x, int y) {
        return x >= 0 && x < 320 && y >= 0 && y < 200 && shot.pixels[size_t(y) * 320 + size_t(x)] != 0;
    };

    // The cube of the file: corners at +-100 on every axis, centred already. Its faces are
    // seen from outside when the eye lies beyond their plane.
    const Camera camera(th, phi, mi);
    auto corner = [](int bits) {
        return Vec{bits & 1 ? 100.0 : -100.0, bits & 2 ? 100.0 : -100.0, bits & 4 ? 100.0 : -100.0};
    };
    bool face_seen[3][2];
    for (int axis = 0; axis < 3; axis++) {
        const double eye_axis[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
        face_seen[axis][0] = eye_axis[axis] < -100;
        face_seen[axis][1] = eye_axis[axis] > 100;
    }
    std::vector<Edge> front, hidden, allowed;
    for (int a = 0; a < 8; a++) {
        for (int axis = 0; axis < 3; axis++) {
            const int b = a | (1 << axis);
            if (b == a) continue;
            // The edge from a to b runs along `axis`; it borders one face of each other axis.
            bool seen = false;
            for (int other = 0; other < 3; other++) {
                if (other != axis && face_seen[other][(a >> other) & 1]) seen = true;
            }
            Edge e{camera.project(corner(a)), camera.project(corner(b))};
            (seen ? front : hidden).push_back(e);
        }
    }
    // Either diagonal of a seen face may be drawn, depending on how its quad was split.
    allowed = front;
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            if (!face_seen[axis][side]) continue;
            const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3), base = side << axis;
            allowed.push_back({camera.project(corner(base)), camera.project(corner(base | u | v))});
            allowed.push_back({camera.project(corner(base | u)), camera.project(corner(base | v))});
        }
    }
    ASSERT_EQ(front.size(), 7u) << "this view shows two faces";
    ASSERT_EQ(hidden.size(), 5u);

    // Every drawn pixel is colour 255 and lies on an edge or diagonal of a seen face; the rest
    // is background.
    const double tolerance = 3;
    for (int y = 0; y < 200; y++) {
        for (int x = 0; x < 320; x++) {
            const uint8_t p = shot.pixels[size_t(y) * 320 + size_t(x)];
            if (p == 0) continue;
            ASSERT_EQ(p, 255) << x << "," << y;
            double nearest = 1e9;
            for (const Edge& e : allowed) nearest = std::fmin(nearest, segment_distance({double(x), double(y)}, e.a, e.b));
            ASSERT_LE(nearest, tolerance) << "stray pixel at " << x << "," << y;
        }
    }
    // Every front edge is drawn along its whole length (its ends aside): every row it crosses
    // holds a pixel near it, or for a level edge every column.
    for (const Edge& e : front) {
        const double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
        if (std::fabs(dy) >= 6) {
            const double slack = tolerance + std::fabs(dx / dy);
            for (int y = int(std::fmin(e.a.y, e.b.y)) + 3; y <= int(std::fmax(e.a.y, e.b.y)) - 3; y++) {
                const double ex = e.a.x + dx * (y - e.a.y) / dy;
                bool found = false;
                for (int x = int(ex - slack); x <= int(ex + slack) + 1 && !found; x++) found = lit(x, y);
                EXPECT_TRUE(found) << "front edge missing at row " << y << " near x " << ex;
            }
        } else {
            for (int x = int(std::fmin(e.a.x, e.b.x)) + 3; x <= int(std::fmax(e.a.x, e.b.x)) - 3; x++) {
                const double ey = e.a.y + dy * (x - e.a.x) / dx;
                bool found = false;
                for (int y = int(ey - tolerance); y <= int(ey + tolerance) + 1 && !found; y++) found = lit(x, y);
                EXPECT_TRUE(found) << "front edge missing at column " << x << " near y " << ey;
            }
        }
    }
    // A hidden edge leaves no pixel wherever it runs clear of everything that may be drawn.
    int hidden_samples = 0;
    for (const Edge& e : hidden) {
        for (int i = 1; i < 40; i++) {
            const Point2 p{e.a.x + (e.b.x - e.a.x) * i / 40, e.a.y + (e.b.y - e.a.y) * i / 40};
            double nearest = 1e9;
            for (const Edge& a : allowed) nearest = std::fmin(nearest, segment_distance(p, a.a, a.b));
            if (nearest <= tolerance + 2) continue;
            hidden_samples++;
            for (int y = int(p.y) - 1; y <= int(p.y) + 1; y++) {
                for (int x = int(p.x) - 1; x <= int(p.x) + 1; x++) {
                    EXPECT_FALSE(lit(x, y)) << "hidden edge drawn at " << x << "," << y;
                }
            }
        }
    }
    EXPECT_GT(hidden_samples, 40) << "the hidden edges were hardly checked";
}

}  // namespace
