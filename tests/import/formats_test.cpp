// Models in every format a person may have, imported and loaded by the viewer's own loader:
// small spheres the tests write, and the real models of Debian's assimp test package.
#include <gtest/gtest.h>

#include <filesystem>

#include "import/import_support.h"
#include "scene/scene.h"

namespace {

constexpr int RINGS = 12, SEGMENTS = 16;
constexpr uint32_t SPHERE_VERTICES = SEGMENTS * (RINGS - 1) + 2;
constexpr uint32_t SPHERE_TRIANGLES = 2 * SEGMENTS * (RINGS - 1);

// What every imported file must be for the viewer: loaded, within its limits, every vertex
// with a normal, coordinates filling the range, and closed meshes written clockwise from
// outside.
void expect_viewable(const Loaded& l, bool closed) {
    ASSERT_EQ(l.result, 0);
    EXPECT_GT(l.triangles, 0u);
    EXPECT_LE(l.vertices, uint32_t(MAXVERTICES));
    EXPECT_LE(l.triangles, uint32_t(MAXPOLYS));
    EXPECT_LE(l.radius, PLG_COORD_LIMIT);
    EXPECT_GT(l.radius, PLG_COORD_LIMIT * 9 / 10) << "the model should fill the coordinate range";
    EXPECT_EQ(l.zero_normals, 0u) << "vertices the viewer cannot colour";
    if (closed) {
        EXPECT_LT(l.volume6, 0) << "a closed model must be written clockwise seen from outside";
    }
}

struct Format {
    std::string exporter;   // assimp's export format id, or "" for a file written here
    std::string extension;
};

void PrintTo(const Format& f, std::ostream* os) { *os << (f.exporter.empty() ? "own" : f.exporter) << " ." << f.extension; }

class Formats : public ::testing::TestWithParam<Format> {};

TEST_P(Formats, ASphereImportsWholeAndLoads) {
    const Format& f = GetParam();
    ScratchDir dir("import-formats");
    Mesh sphere = make_sphere(RINGS, SEGMENTS);
    std::string in = dir.file("sphere." + f.extension), out = dir.file("sphere.plg");
    if (f.exporter.empty()) {
        dir.write("sphere." + f.extension, f.extension == "off" ? off_text(sphere) : obj_text(sphere));
    } else {
        std::string error;
        ASSERT_TRUE(export_mesh(sphere, f.exporter, in, &error)) << error;
    }
    RunResult r = run_import({in, out});
    ASSERT_EQ(r.status, 0) << r.err;
    Loaded l = load_with_program(out);
    expect_viewable(l, true);
    // Welded back to the sphere's own vertices, smooth (no creases), nothing lost.
    EXPECT_EQ(l.vertices, SPHERE_VERTICES) << r.err;
    EXPECT_EQ(l.triangles, SPHERE_TRIANGLES) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, Formats,
                         ::testing::Values(Format{"", "obj"}, Format{"", "off"}, Format{"stl", "stl"},
                                           Format{"stlb", "stl"}, Format{"ply", "ply"}, Format{"plyb", "ply"},
                                           Format{"gltf2", "gltf"}, Format{"glb2", "glb"},
                                           Format{"collada", "dae"}, Format{"3ds", "3ds"}, Format{"x", "x"},
                                           Format{"fbxa", "fbx"}, Format{"3mf", "3mf"}),
                         [](const ::testing::TestParamInfo<Format>& i) {
                             return (i.param.exporter.empty() ? "own_" : i.param.exporter + "_") + i.param.extension;
                         });

// Real models from Debian's assimp-testmodels, one or two per format.
const char* const TEST_MODELS = "/usr/share/assimp/models";

class RealModels : public ::testing::TestWithParam<std::string> {};

TEST_P(RealModels, ImportAndLoad) {
    std::string in = std::string(TEST_MODELS) + "/" + GetParam();
    if (!std::filesystem::exists(in)) GTEST_SKIP() << in << " is not installed (assimp-testmodels)";
    ScratchDir dir("import-real");
    RunResult r = run_import({in, dir.file("model.plg")});
    ASSERT_EQ(r.status, 0) << r.err;
    expect_viewable(load_with_program(dir.file("model.plg")), false);
}

INSTANTIATE_TEST_SUITE_P(Table, RealModels,
                         ::testing::Values("STL/Spider_binary.stl", "STL/Spider_ascii.stl", "OBJ/spider.obj",
                                           "PLY/Wuson.ply", "OFF/Wuson.off", "Collada/duck.dae",
                                           "Collada/teapot_instancenodes.DAE", "3DS/fels.3ds", "FBX/spider.fbx",
                                           "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                                           "glTF2/BoxTextured-glTF/BoxTextured.gltf", "BLEND/Suzanne_248.blend",
                                           "X/Testwuson.X", "3MF/box.3mf", "AC/SphereWithLight.ac"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                             std::string name;
                             for (char c : i.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace

namespace {

// A Collada scene that places one teapot mesh twice: both instances are imported, each with
// its own transform.
TEST(RealModelInstances, EachInstanceAppears) {
    std::string in = std::string(TEST_MODELS) + "/Collada/teapot_instancenodes.DAE";
    if (!std::filesystem::exists(in)) GTEST_SKIP() << in << " is not installed (assimp-testmodels)";
    ScratchDir dir("import-instances");
    RunResult r = run_import({in, dir.file("teapots.plg"), "--crease", "180"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Collada Importer, 2 objects"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("input       2048 triangles"), std::string::npos) << r.err;
    Loaded l = load_with_program(dir.file("teapots.plg"));
    ASSERT_EQ(l.result, 0);
    // Two teapots side by side, far apart on x: the model is far wider than it is tall.
    EXPECT_GT(l.hi[0] - l.lo[0], 3 * (l.hi[2] - l.lo[2])) << "both teapots, each in its place";
}

}  // namespace
