// The web page's import: the program's own PLG and files no reader takes stay as they are; a
// file in an old dialect, or a model the page's reader read, becomes exactly what
// glintorb-import writes for it; without a simplifier one beyond the limits is refused. Also
// the weld the page's build has without meshoptimizer.
#include <gtest/gtest.h>

#include <meshoptimizer.h>

#include <random>

#include "import/import_support.h"
#include "tools/import/page_import.h"
#include "tools/import/pipeline.h"
#include "tools/import/simplify.h"
#include "support/support.h"

namespace {

const std::string CUBE_VERTICES = "-1 -1 -1\n1 -1 -1\n1 1 -1\n-1 1 -1\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\n";
const std::string CUBE_FACES =
    "0x11FF 4 0 3 2 1\n0x11FF 4 4 5 6 7\n7 4 0 1 5 4\n7 4 2 3 7 6\n15 4 0 4 7 3\n15 4 1 2 6 5\n";
const std::string CUBE = "cube 8 6\n" + CUBE_VERTICES + CUBE_FACES;

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

struct Case {
    std::string name;
    std::string text;
    std::string dialect;   // what the message names; empty: the file stays as it is
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PageImportTable : public ::testing::TestWithParam<Case> {};

// A converted file is byte for byte what glintorb-import writes for the same file.
TEST_P(PageImportTable, LeavesTheProgramsOwnPlgAndConvertsTheOldDialects) {
    const Case& c = GetParam();
    PageImportResult r = page_import(c.text, "old.plg", nullptr);
    if (c.dialect.empty()) {
        EXPECT_EQ(r.what, PageImport::AsItIs) << r.message;
        EXPECT_TRUE(r.text.empty());
        return;
    }
    ASSERT_EQ(r.what, PageImport::Converted) << r.message;
    EXPECT_NE(r.message.find("old.plg: old PLG (" + c.dialect + "), converted"), std::string::npos) << r.message;
    ScratchDir dir("page-import");
    RunResult native = run_import({dir.write("old.plg", c.text), dir.file("new.plg")});
    ASSERT_EQ(native.status, 0) << native.err;
    EXPECT_EQ(r.text, read_file(dir.file("new.plg")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageImportTable,
    ::testing::Values(
        // The program's own PLG, which it reads as it is.
        Case{"quads_and_hex_colours", CUBE, ""},
        Case{"crlf_and_blank_lines", crlf("\n" + CUBE + "\n\n") + "\r\n", ""},
        Case{"two_objects_last_line_open", CUBE + "tri 3 1\n5 5 0\n6 5 0\n5 6 0\n3 3 0 2 1", ""},
        Case{"carriage_return_at_the_end", CUBE + "\r", ""},
        Case{"empty", "", ""},
        // Files the reader refuses too: the program says what is wrong with them.
        Case{"not_a_model", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ""},
        Case{"old_dialect_with_a_bad_index", "# broken\nt 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 3\n", ""},
        // One mark of the old dialects each.
        Case{"comment", "# a cube from 1991\n" + CUBE, "comments"},
        Case{"end_of_file_byte", CUBE + "\x1a", "a DOS end-of-file byte"},
        Case{"carriage_return_inside_a_line", "cube 8 6\n" + CUBE_VERTICES + "0x11FF\r4 0 3 2 1\n" + CUBE_FACES.substr(17),
             "carriage returns inside lines"},
        Case{"form_feed", "cube 8 6\n1\f1 1\n" + CUBE_VERTICES.substr(9) + CUBE_FACES, "control characters"},
        Case{"line_of_spaces", "cube 8 6\n" + CUBE_VERTICES + " \t \n" + CUBE_FACES, "lines of only spaces"},
        Case{"line_of_999_bytes", "cube 8 6\n-1 -1 -1" + std::string(992, ' ') + "\n" + CUBE_VERTICES.substr(9) + CUBE_FACES,
             "lines longer than 998 bytes"},
        Case{"name_of_100_bytes", std::string(100, 'c') + " 8 6\n" + CUBE_VERTICES + CUBE_FACES,
             "object-line words longer than 99 bytes"},
        Case{"pentagon", "flat 5 1\n0 0 0\n2 0 0\n3 1 0\n1 3 0\n-1 1 0\n1 5 4 3 2 1 0\n",
             "polygons of more than 4 corners"},
        Case{"line_polygon", "cube 8 7\n" + CUBE_VERTICES + CUBE_FACES + "1 2 0 1\n", "polygons of fewer than 3 corners"}),
    CaseName());

// The bundled models are the program's own PLG.
TEST(PageImport, LeavesTheBundledModelsAsTheyAre) {
    for (const char* model : {"cube", "torus", "knot", "knot8000", "knot15000"}) {
        PageImportResult r = page_import(read_file(data_path(std::string(model) + ".plg")), model, nullptr);
        EXPECT_EQ(r.what, PageImport::AsItIs) << model << ": " << r.message;
    }
}

// Without a simplifier the page refuses a model beyond the limits, pointing to glintorb-import;
// with one it writes what glintorb-import writes. Without an area it refuses with the import's
// reason.
TEST(PageImport, SimplifiesOrRefusesWhatIsBeyondTheLimits) {
    const int columns = 122, rows = 62;   // 15 128 triangles
    std::string grid = "# too large\ngrid " + std::to_string((columns + 1) * (rows + 1)) + " " +
                       std::to_string(columns * rows) + "\n";
    for (int y = 0; y <= rows; y++)
        for (int x = 0; x <= columns; x++) grid += std::to_string(x) + " " + std::to_string(y) + " 0\n";
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < columns; x++) {
            int a = y * (columns + 1) + x, b = a + columns + 1;
            grid += "7 4 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) + " " +
                    std::to_string(a + 1) + "\n";
        }
    PageImportResult r = page_import(grid, "grid.plg", nullptr);
    EXPECT_EQ(r.what, PageImport::Refused);
    EXPECT_TRUE(r.text.empty());
    EXPECT_NE(r.message.find("grid.plg: old PLG (comments): the model has 7749 vertices and 15128 triangles, more "
                             "than the viewer's 15000 vertices and 15000 triangles: it needs simplifying"),
              std::string::npos)
        << r.message;
    EXPECT_NE(r.message.find("glintorb-import 'grid.plg' smaller.plg"), std::string::npos) << r.message;

    ScratchDir dir("page-import-grid");
    RunResult native = run_import({dir.write("grid.plg", grid), dir.file("small.plg")});
    ASSERT_EQ(native.status, 0) << native.err;
    r = page_import(grid, "grid.plg", simplify);
    ASSERT_EQ(r.what, PageImport::Converted) << r.message;
    EXPECT_NE(r.message.find("converted as glintorb-import converts it: simplified from 15128 triangles"),
              std::string::npos)
        << r.message;
    EXPECT_EQ(r.text, read_file(dir.file("small.plg")));

    r = page_import("# flat\nt 3 1\n0 0 0\n1 0 0\n2 0 0\n1 3 0 1 2\n", "flat.plg", simplify);
    EXPECT_EQ(r.what, PageImport::Refused);
    EXPECT_NE(r.message.find("flat.plg: old PLG (comments): the model has no triangles with an area."), std::string::npos)
        << r.message;
    EXPECT_EQ(r.message.find("glintorb-import '"), std::string::npos) << r.message;
}

// A model the page's reader read (an STL file's triangles, three corners each, as assimp gives
// them) becomes what glintorb-import writes for the file: Z up, the object named after it.
TEST(PageImport, ConvertsAMeshAsGlintorbImportConvertsItsFile) {
    const float wedge[][3] = {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 5},
                              {0, 0, 0}, {0, 0, 5}, {4, 0, 0}, {4, 0, 0}, {0, 0, 5}, {0, 3, 0}};
    std::string stl = "solid wedge\n";
    Mesh mesh;
    for (size_t t = 0; t < 4; t++) {
        stl += "facet normal 0 0 0\nouter loop\n";
        for (size_t k = 0; k < 3; k++) {
            const float* p = wedge[3 * t + k];
            stl += "vertex " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
            mesh.positions.insert(mesh.positions.end(), p, p + 3);
            mesh.triangles.push_back(uint32_t(3 * t + k));
        }
        stl += "endloop\nendfacet\n";
    }
    stl += "endsolid wedge\n";
    ScratchDir dir("page-import-mesh");
    RunResult native = run_import({dir.write("my wedge.stl", stl), dir.file("wedge.plg")});
    ASSERT_EQ(native.status, 0) << native.err;
    PageImportResult r = page_import_mesh(mesh, "my wedge.stl", "STL", up_of_extension("stl"), simplify);
    ASSERT_EQ(r.what, PageImport::Converted) << r.message;
    EXPECT_EQ(r.message.rfind("my wedge.stl: STL, converted as glintorb-import converts it: ", 0), 0u) << r.message;
    EXPECT_EQ(r.text, read_file(dir.file("wedge.plg")));

    r = page_import_mesh(Mesh{}, "empty.obj", "Wavefront Object", UpAxis::PlusY, simplify);
    EXPECT_EQ(r.what, PageImport::Refused);
    EXPECT_EQ(r.message, "empty.obj: Wavefront Object: the model has no triangles.");
}

// The weld numbers the vertices as meshoptimizer's remap does (by the triangles' first use of
// each position; unused vertices go), so glintorb-import writes what it wrote with it.
TEST(Weld, NumbersTheVerticesAsMeshoptimizersRemap) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; round++) {
        IntMesh mesh;
        const size_t vertices = 50 + random() % 200;
        for (size_t v = 0; v < 3 * vertices; v++) mesh.xyz.push_back(int32_t(random() % 4) - 2);
        const size_t corners = 3 * (20 + random() % 300);
        for (size_t c = 0; c < corners; c++) mesh.triangles.push_back(uint32_t(random() % vertices));

        std::vector<unsigned int> remap(vertices);
        size_t unique = meshopt_generateVertexRemap(remap.data(), mesh.triangles.data(), mesh.triangles.size(),
                                                    mesh.xyz.data(), vertices, 3 * sizeof(int32_t));
        std::vector<int32_t> xyz(3 * unique);
        meshopt_remapVertexBuffer(xyz.data(), mesh.xyz.data(), vertices, 3 * sizeof(int32_t), remap.data());
        std::vector<uint32_t> triangles(mesh.triangles.size());
        meshopt_remapIndexBuffer(triangles.data(), mesh.triangles.data(), mesh.triangles.size(), remap.data());

        EXPECT_EQ(weld(mesh), unique);
        EXPECT_EQ(mesh.xyz, xyz);
        EXPECT_EQ(mesh.triangles, triangles);
    }
}

}  // namespace
