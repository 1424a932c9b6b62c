// The command as a user meets it: failures with their message, status 1 and nothing
// written; a reader that crashes, runs away or eats memory stopped in its child process
// (an old-PLG file that takes long to triangulate too), and a pipeline past the limits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "frontends/common/child.h"
#include "import/import_support.h"
#include "tools/import/sandbox.h"
#include "support/support.h"

namespace {

struct Failure {
    std::string name;
    std::string file;       // written into the scratch folder ("": not there)
    std::string contents;
    std::vector<std::string> env;
    std::vector<std::string> options;
    std::string message;
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class Failures : public ::testing::TestWithParam<Failure> {};

TEST_P(Failures, SayWhyAndWriteNothing) {
    const Failure& f = GetParam();
    if (f.name == "memory_blow_up" && !sandbox_limits_memory())
        GTEST_SKIP() << "no memory limit under AddressSanitizer";
    ScratchDir dir("import-fail");
    std::string in = dir.file(f.file);
    if (!f.contents.empty()) dir.write(f.file, f.contents);
    // An earlier result stays as it was.
    std::string out = dir.write("out.plg", "earlier 0 0\n");
    std::vector<std::string> args = {in, out};
    args.insert(args.end(), f.options.begin(), f.options.end());
    RunResult r = run_import(args, f.env);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err.rfind("glintorb-import: " + in + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    EXPECT_EQ(read_file(out), "earlier 0 0\n");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("out.plg."), std::string::npos) << "a temporary file was left";
}

const std::string TRIANGLE_OBJ = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

// An old PLG file that takes its reader over a minute: 200 circles of 4096 corners, each cut
// into triangles by ear cutting, whose time grows with the square of the corners.
std::string slow_old_plg() {
    constexpr int CORNERS = 4096, POLYGONS = 200;
    std::string text = "circles " + std::to_string(CORNERS) + " " + std::to_string(POLYGONS) + "\n";
    for (int i = 0; i < CORNERS; i++) {
        double a = 2 * 3.14159265358979 * i / CORNERS;
        text += std::to_string(1000 * std::cos(a)) + " " + std::to_string(1000 * std::sin(a)) + " 0\n";
    }
    std::string polygon = "1 " + std::to_string(CORNERS);
    for (int i = 0; i < CORNERS; i++) polygon += " " + std::to_string(i);
    for (int p = 0; p < POLYGONS; p++) text += polygon + "\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    ::testing::Values(
        Failure{"missing_file", "nosuch.obj", "", {}, {}, "cannot read it"},
        Failure{"unknown_format", "model.xyz123", "whatever\n", {}, {}, "unknown model format"},
        Failure{"not_a_model", "model.stl", "these are not the bytes of an STL file\n", {}, {}, ""},
        Failure{"no_triangles", "points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\np 1 2 3\nl 1 2\n", {}, {}, "no triangles"},
        Failure{"no_area", "flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", {}, {}, "no triangles with an area"},
        Failure{"reader_crash", "tri.obj", TRIANGLE_OBJ, {"GLINTORB_IMPORT_TEST_FAULT=abort"}, {}, "the import crashed on this file while reading"},
        Failure{"runaway_reader", "tri.obj", TRIANGLE_OBJ, {"GLINTORB_IMPORT_TEST_FAULT=spin"}, {"--timeout", "1"},
                "and was stopped"},
        Failure{"runaway_old_plg_reader", "circles.plg", slow_old_plg(), {}, {"--timeout", "1"},
                "the import took longer than 1 s and was stopped while reading"},
        Failure{"memory_blow_up", "tri.obj", TRIANGLE_OBJ, {"GLINTORB_IMPORT_TEST_FAULT=allocate"}, {"--memory", "256"},
                "more than 256 MB"}),
    CaseName());

// An old PLG grid of 2 x 707 x 707 triangles (a million): quick to read, and its welding,
// orienting and simplification need several times the reading's time and memory.
std::string grid_plg() {
    constexpr int N = 707;
    std::string text = "grid " + std::to_string((N + 1) * (N + 1)) + " " + std::to_string(2 * N * N) + "\n";
    for (int y = 0; y <= N; y++) {
        for (int x = 0; x <= N; x++) text += std::to_string(x * 10) + " " + std::to_string(y * 10) + " " + std::to_string(x * y % 7) + "\n";
    }
    for (int y = 0; y < N; y++) {
        for (int x = 0; x < N; x++) {
            int a = y * (N + 1) + x;
            text += "1 3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + N + 2) + "\n";
            text += "1 3 " + std::to_string(a) + " " + std::to_string(a + N + 2) + " " + std::to_string(a + N + 1) + "\n";
        }
    }
    return text;
}

// The limits hold the whole import, the pipeline after the reading too: a grid that reads
// within them and needs more to be simplified is stopped there, and says where.
TEST(Command, TheLimitsStopThePipelineToo) {
    ScratchDir dir("import-limits");
    const std::string in = dir.write("grid.plg", grid_plg()), out = dir.file("out.plg");
    struct Case {
        std::vector<std::string> limit;
        std::string message;
    };
    std::vector<Case> cases = {{{"--timeout", "0.8"}, "the import took longer than 0.8 s and was stopped while "}};
    if (sandbox_limits_memory()) {
        // The reading takes under 110 MB, the simplification over 170.
        cases.push_back({{"--memory", "140"}, "the import needed more than 140 MB of memory and was stopped while "});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit[0]);
        std::vector<std::string> args = {in, out};
        args.insert(args.end(), c.limit.begin(), c.limit.end());
        RunResult r = run_import(args);
        EXPECT_EQ(r.status, 1) << r.err;
        const std::string said = "glintorb-import: " + in + ": " + c.message;
        ASSERT_EQ(r.err.rfind(said, 0), 0u) << r.err;
        if (c.limit[0] == "--memory") {
            EXPECT_EQ(r.err.find("while reading"), std::string::npos) << "read within the limit: " << r.err;
        }
        EXPECT_FALSE(std::filesystem::exists(out));
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("out.plg"), std::string::npos) << "a part file was left";
    }
}

// An import killed from outside (a tool's time limit) takes its reader with it.
TEST(Command, AKilledImportLeavesNoReaderRunning) {
    ScratchDir dir("import-killed");
    std::string in = dir.write("tri.obj", TRIANGLE_OBJ);
    ChildOptions options;
    options.environment = {"GLINTORB_IMPORT_TEST_FAULT=spin"};
    options.limits.timeout_ms = 500;
    ChildResult run = child_run(GLINTORB_IMPORT_EXE, {in, dir.file("out.plg"), "--timeout", "60"}, options);
    ASSERT_TRUE(run.timed_out);
    // Processes whose command line names this test's input: the import and its reader.
    auto running = [&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::string cmdline = read_file(entry.path().string() + "/cmdline");
            std::string stat = read_file(entry.path().string() + "/stat");
            size_t paren = stat.rfind(')');
            bool alive = paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z' &&
                         stat[paren + 2] != 'X';
            if (alive && cmdline.find(in) != std::string::npos) return true;
        }
        return false;
    };
    for (int i = 0; i < 200 && running(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running()) << "the reader outlived the import";
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.plg")));
}

TEST(Command, AFileThatCannotBeWrittenLeavesNothing) {
    ScratchDir dir("import-unwritable");
    std::string in = dir.write("tri.obj", TRIANGLE_OBJ);
    RunResult r = run_import({in, dir.file("no/such/folder/out.plg")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + dir.file("no/such/folder/out.plg")), std::string::npos) << r.err;
    // What is not a regular file is never replaced: a folder, a named pipe (as for a device:
    // the rename would put a file in the place of /dev/null).
    std::filesystem::create_directory(dir.file("folder.plg"));
    ASSERT_EQ(mkfifo(dir.file("pipe.plg").c_str(), 0600), 0);
    for (const std::string& out : {dir.file("folder.plg"), dir.file("pipe.plg")}) {
        RunResult refused = run_import({in, out});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(out + ": not a regular file"), std::string::npos) << refused.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.plg")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe.plg")));
}

TEST(Command, UsageErrorsAndVersion) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"a.obj"}, {"a.obj", "b.plg", "c"}, {"a.obj", "b.plg", "--crease", "200"},
             {"a.obj", "b.plg", "--up", "w"}, {"a.obj", "b.plg", "--max-triangles", "15001"}, {"--nosuch"}}) {
        RunResult r = run_import(args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("usage: glintorb-import"), std::string::npos);
    }
    RunResult v = run_import({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_TRUE(std::regex_match(v.out, std::regex("glintorb-import [0-9]+(\\.[0-9]+)*\n(.+\n)+"))) << v.out;
}

TEST(Command, TheReportSaysWhatWasDone) {
    ScratchDir dir("import-report");
    std::string in = dir.write("cube.stl", stl_binary(make_cube()));
    RunResult r = run_import({in, dir.file("cube.plg")});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"format      Stereolithography", "input       12 triangles, 36 vertices", "up          z",
                             "welded      36 -> 8 vertices", "folds       0 before, 0 after",
                             "creases     16 vertices split at 60 degrees", "written     24 vertices, 12 triangles",
                             "time "})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    RunResult quiet = run_import({in, dir.file("cube.plg"), "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

}  // namespace
