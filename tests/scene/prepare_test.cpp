// The preparation: centering, face and vertex normals with the key wait, centroids.
//
// fixkaueta waits for a console key when some vertex has no normal. Standard input is
// pointed at a scratch file of keys for each test, so the number of keys read is the file
// offset of descriptor 0 (the console reads it byte by byte).
#include <unistd.h>

#include <string>
#include <vector>

#include "scene/scene_support.h"
#include "support/support.h"

namespace {

// Puts a model straight into the store.
void set_model(const std::vector<Point>& points, const std::vector<Point>& triangles) {
    for (size_t i = 0; i < points.size(); i++) {
        for (int a = 0; a < 3; a++) vertex[3 * i + a] = points[i][a];
    }
    for (size_t k = 0; k < triangles.size(); k++) {
        for (int a = 0; a < 3; a++) wpoly[3 * k + a] = triangles[k][a];
    }
    totalvertex = uint32_t(points.size());
    Numb = uint32_t(triangles.size());
}

class Prepare : public testing::Test {
protected:
    void SetUp() override {
        ensure_store();
        keys_ = dir_.write("keys", std::string(16, 'k'));
        ASSERT_NE(std::freopen(keys_.c_str(), "rb", stdin), nullptr);
        ASSERT_EQ(fileno(stdin), 0);
    }

    // Runs fixkaueta and answers what it printed.
    static std::string run_fixkaueta() {
        testing::internal::CaptureStdout();
        fixkaueta();
        return testing::internal::GetCapturedStdout();
    }

    static long keys_read() { return long(lseek(0, 0, SEEK_CUR)); }
    static Point vertex_normal(uint32_t i) { return {kauetox[i], kauetoy[i], kauetoz[i]}; }
    static Point face_normal(uint32_t k) { return {normals[3 * k], normals[3 * k + 1], normals[3 * k + 2]}; }

    ScratchDir dir_{"scene-prepare"};
    std::string keys_;
};

TEST_F(Prepare, CenteringMovesTheBoxMidpointToTheOrigin) {
    // Per axis: -5..10 (midpoint 2), -10..5 (midpoint -2, toward zero), 7..7.
    set_model({{-5, -10, 7}, {10, 5, 7}, {0, 0, 7}}, {});
    center_objects();
    EXPECT_EQ(stored_vertices(), (std::vector<Point>{{-7, -8, 0}, {8, 7, 0}, {-2, 2, 0}}));
    set_model({}, {});
    center_objects();   // nothing to move
    EXPECT_EQ(totalvertex, 0u);
}

// A vertex at the origin whose triangles sum to `sum`: one triangle per non-zero component,
// each with a normal along one axis.
void set_vertex_sum(const Point& sum) {
    std::vector<Point> points = {{0, 0, 0}};
    std::vector<Point> triangles;
    const Point e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; a++) {
        if (sum[a] == 0) continue;
        const Point& u = e[(a + 1) % 3];
        const Point& w = e[(a + 2) % 3];
        // u x (s w) = s e[a].
        int32_t first = int32_t(points.size());
        points.push_back(u);
        points.push_back({w[0] * sum[a], w[1] * sum[a], w[2] * sum[a]});
        triangles.push_back({0, first, first + 1});
    }
    set_model(points, triangles);
}

TEST_F(Prepare, VertexNormalsHaveLength127TruncatedTowardZero) {
    struct Case {
        Point sum, expected;
    };
    const Case cases[] = {
        {{3, 4, 0}, {76, 101, 0}},
        {{-3, -4, 0}, {-76, -101, 0}},
        {{0, 0, 9}, {0, 0, 127}},
        // The length is rounded to a float first: in double alone these would give
        // (94, 85, 0) and (94, 84, 0).
        {{1694, 1539, 0}, {93, 85, 0}},
        {{1885, 1698, 0}, {94, 85, 0}},
        {{-2, 3, -6}, {-36, 54, -108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sum[0] << "," << c.sum[1] << "," << c.sum[2]);
        set_vertex_sum(c.sum);
        run_fixkaueta();
        EXPECT_EQ(vertex_normal(0), c.expected);
        EXPECT_EQ(always[0], 0);
    }
}

TEST_F(Prepare, FaceNormalIsTheProductOfTheEdges) {
    set_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {4, 1, -2}}, {{0, 1, 2}, {3, 4, 0}});
    run_fixkaueta();
    EXPECT_EQ(face_normal(0), (Point{0, 0, 1}));
    // (4,1,-2)-(5,5,5) = (-1,-4,-7), (0,0,0)-(5,5,5) = (-5,-5,-5): product (-15, 30, -15).
    EXPECT_EQ(face_normal(1), (Point{-15, 30, -15}));
}

TEST_F(Prepare, VerticesWithoutANormalAreFlaggedCountedAndWaitedFor) {
    struct Case {
        const char* label;
        std::vector<Point> points;
        std::vector<Point> triangles;
        std::vector<unsigned char> flags;
        std::string out;
    };
    const Point a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0}, far{9, 9, 9};
    const Case cases[] = {
        {"every vertex used", {a, b, c}, {{0, 1, 2}}, {0, 0, 0}, ""},
        {"two unused vertices", {a, b, c, far, far}, {{0, 1, 2}}, {0, 0, 0, 1, 1},
         "I found 2 non-colorable polygons.\n"},
        {"vertices but no triangles", {a, b, c, far, far}, {}, {1, 1, 1, 1, 1},
         "I found 5 non-colorable polygons.\n"},
        {"a triangle on a line", {a, b, {8, 0, 0}}, {{0, 1, 2}}, {1, 1, 1},
         "I found 3 non-colorable polygons.\n"},
        {"a cancelling pair", {a, b, c, far}, {{0, 1, 2}, {0, 2, 1}}, {1, 1, 1, 1},
         "I found 4 non-colorable polygons.\n"},
        {"an empty model", {}, {}, {}, ""},
    };
    long keys_before = 0;
    for (const Case& t : cases) {
        SCOPED_TRACE(t.label);
        set_model(t.points, t.triangles);
        EXPECT_EQ(run_fixkaueta(), t.out);
        EXPECT_EQ(keys_read() - keys_before, t.out.empty() ? 0 : 1);
        keys_before = keys_read();
        for (size_t i = 0; i < t.flags.size(); i++) {
            EXPECT_EQ(always[i], t.flags[i]) << i;
            if (t.flags[i]) {
                EXPECT_EQ(vertex_normal(uint32_t(i)), (Point{0, 0, 0})) << i;
            }
        }
    }
}

TEST_F(Prepare, WholeCapacityOfVertexNormalsIsCleared) {
    for (int i = 0; i < MAXVERTICES; i++) kauetox[i] = kauetoy[i] = kauetoz[i] = 77;
    set_model({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    run_fixkaueta();
    EXPECT_EQ(vertex_normal(3), (Point{0, 0, 0}));
    EXPECT_EQ(vertex_normal(MAXVERTICES - 1), (Point{0, 0, 0}));
}

TEST_F(Prepare, ManyLargeNormalsAtOneVertexDoNotWrap) {
    // 15000 triangles at the bound's largest size share vertex 0: 12000 with the face normal
    // (0, 0, n) and 3000 with (n, 0, 0), n = 8191 * 8192. The sums (about 8e11 and 2e11) are
    // far beyond 32 bits; wrapped, they would point the normal at (-33, 0, 122).
    const int32_t L = PLG_COORD_LIMIT;
    set_model({{-L, -L, -L}, {L - 1, -L, -L}, {-L, L, -L}, {-L, L - 1, -L}, {-L, -L, L}}, {});
    for (int k = 0; k < MAXPOLYS; k++) {
        Point t = k < 12000 ? Point{0, 1, 2} : Point{0, 3, 4};
        for (int a = 0; a < 3; a++) wpoly[3 * k + a] = t[a];
    }
    Numb = MAXPOLYS;
    run_fixkaueta();
    const int32_t n = (2 * L - 1) * (2 * L);
    EXPECT_EQ(face_normal(0), (Point{0, 0, n}));
    EXPECT_EQ(face_normal(MAXPOLYS - 1), (Point{n, 0, 0}));
    EXPECT_EQ(vertex_normal(0), (Point{30, 0, 123}));
}

TEST_F(Prepare, CentroidsTruncateTowardZero) {
    set_model({{1, -1, 300}, {1, -1, 301}, {2, -2, 301}, {-4096, 4096, 0}, {-4096, 4096, 0}},
              {{0, 1, 2}, {3, 4, 3}});
    fixcenters();
    EXPECT_EQ((Point{centers[0], centers[1], centers[2]}), (Point{1, -1, 300}));
    EXPECT_EQ((Point{centers[3], centers[4], centers[5]}), (Point{-4096, 4096, 0}));
}

}  // namespace
