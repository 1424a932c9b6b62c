// The bundled models: they load and prepare cleanly, are closed, and face inward.
#include <map>
#include <string>
#include <utility>

#include "scene/scene_support.h"
#include "support/support.h"

namespace {

struct Model {
    const char* file;
    const char* object;
    uint32_t vertices;
    uint32_t polygons;
    uint32_t triangles;   // after quads are split
};

const Model MODELS[] = {
    {"cube.plg", "cube", 8, 6, 12},
    {"torus.plg", "torus", 750, 1500, 1500},
    {"knot.plg", "knot", 2000, 4000, 4000},
    {"knot8000.plg", "knot25", 4000, 8000, 8000},
    {"knot15000.plg", "knot37", 7500, 15000, 15000},
};

TEST(BundledModels, AreClosedAndWoundWithNormalsIntoTheSolid) {
    ensure_store();
    for (const Model& m : MODELS) {
        SCOPED_TRACE(m.file);
        FILE* file = std::fopen(data_path(m.file).c_str(), "rt");
        ASSERT_NE(file, nullptr);
        scal = 1.0f;
        testing::internal::CaptureStdout();
        int code = load_plg(file);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(code, 0);
        EXPECT_EQ(out, "Reading " + std::string(m.object) + " with " + std::to_string(m.vertices) +
                           " vertexes and " + std::to_string(m.polygons) + " polygons...\n");
        EXPECT_EQ(totalvertex, m.vertices);
        EXPECT_EQ(Numb, m.triangles);

        center_objects();
        testing::internal::CaptureStdout();
        fixkaueta();   // a vertex without a normal would print and wait for a key here
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        fixcenters();

        // Closed and consistently wound: every edge is walked once in each direction.
        std::map<std::pair<int32_t, int32_t>, int> walked;
        for (uint32_t k = 0; k < Numb; k++) {
            for (int c = 0; c < 3; c++) walked[{wpoly[3 * k + c], wpoly[3 * k + (c + 1) % 3]}]++;
        }
        int bad_edges = 0;
        for (const auto& [edge, count] : walked) {
            auto reverse = walked.find({edge.second, edge.first});
            if (count != 1 || reverse == walked.end() || reverse->second != 1) bad_edges++;
        }
        EXPECT_EQ(bad_edges, 0);

        // Six times the enclosed volume, signed: negative when the normals point inward.
        // With the winding consistent over a closed surface, the sign holds for every face.
        double volume = 0;
        int flat = 0;
        for (uint32_t k = 0; k < Numb; k++) {
            const int32_t* p = vertex + 3 * wpoly[3 * k];
            const int32_t* q = vertex + 3 * wpoly[3 * k + 1];
            const int32_t* r = vertex + 3 * wpoly[3 * k + 2];
            volume += double(p[0]) * (double(q[1]) * r[2] - double(q[2]) * r[1]) +
                      double(p[1]) * (double(q[2]) * r[0] - double(q[0]) * r[2]) +
                      double(p[2]) * (double(q[0]) * r[1] - double(q[1]) * r[0]);
            if (normals[3 * k] == 0 && normals[3 * k + 1] == 0 && normals[3 * k + 2] == 0) flat++;
        }
        EXPECT_LT(volume, 0);
        EXPECT_EQ(flat, 0);
        EXPECT_LE(radius, 1000);   // a few hundred units, well inside the loader's bound
    }
}

}  // namespace
