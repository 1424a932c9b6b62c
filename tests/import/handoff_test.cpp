// The front ends take any model: glintorb-headless imports a model in another format into a
// temporary PLG file readable by its owner only (removed on every way out), passes
// --import-option on, ends with the import's message and status 1 before the program starts
// when it fails, converts a .plg file in an old dialect as glintorb-import does, and hands the
// program's own PLG (or any name the import does not read) to the program unchanged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "import/import_support.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

struct HandOff {
    std::string name;
    std::string model;                  // written into the folder: cube.stl, points.obj, old.plg, ...
    std::vector<std::string> options;   // machine options before --
    int status;
    std::string out;                    // expected in standard output ("": none at all)
    bool imported;                      // glintorb-import ran (its report on standard error)
};

void PrintTo(const HandOff& h, std::ostream* os) { *os << h.name; }

class HandOffs : public ::testing::TestWithParam<HandOff> {};

TEST_P(HandOffs, ThroughTheHeadlessRunner) {
    const HandOff& h = GetParam();
    ScratchDir dir("import-handoff");
    dir.add_default_envmap();
    fs::create_directory(dir.file("tmp"));
    dir.write("cube.stl", stl_binary(make_cube()));
    dir.write("--crease=180.stl", stl_binary(make_cube()));
    dir.write("points.obj", "v 0 0 0\nv 1 0 0\np 1 2\n");
    dir.write("cube.plg", read_file(data_path("cube.plg")));
    dir.write("old.plg", "# a comment the viewer's loader does not take\n" + read_file(data_path("cube.plg")));
    dir.write("cube.txt", read_file(data_path("cube.plg")));
    dir.write("junk.plg", "not a model\n");
    std::vector<std::string> args = {"TMPDIR=" + dir.file("tmp"), GLINTORB_HEADLESS, "--keys", "2:+esc"};
    args.insert(args.end(), h.options.begin(), h.options.end());
    args.insert(args.end(), {"--", h.model});
    RunResult r = run_program("/usr/bin/env", args, "1  ", dir.path());
    EXPECT_EQ(r.status, h.status) << r.out << r.err;
    if (h.out.empty()) {
        EXPECT_EQ(r.out, "") << "the program must not start";
    } else {
        EXPECT_NE(r.out.find(h.out), std::string::npos) << r.out << r.err;
    }
    EXPECT_EQ(r.err.find("glintorb-import: ") != std::string::npos, h.imported) << r.err;
    EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "the temporary PLG file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HandOffs,
    ::testing::Values(
        HandOff{"stl_imported", "cube.stl", {}, 0, "Scene has 24 points and 12 triangles.", true},
        HandOff{"import_option_passed", "cube.stl", {"--import-option", "--crease=180"}, 0,
                "Scene has 8 points and 12 triangles.", true},
        HandOff{"import_options_in_turn", "cube.stl", {"--import-option", "--crease", "--import-option", "180"}, 0,
                "Scene has 8 points and 12 triangles.", true},
        HandOff{"a_name_like_an_option_is_a_file", "--crease=180.stl", {}, 0, "Scene has 24 points and 12 triangles.",
                true},
        HandOff{"failed_import_stops_before_the_program", "points.obj", {}, 1, "", true},
        // The import would weld and split the cube into 24 points: 8 are the file as written.
        HandOff{"plg_unchanged", "cube.plg", {}, 0, "Scene has 8 points and 12 triangles.", false},
        HandOff{"old_plg_converted", "old.plg", {}, 0, "Scene has 24 points and 12 triangles.", false},
        HandOff{"unreadable_plg_left_to_the_program", "junk.plg", {}, 0, "Reading not with 0 vertexes", false},
        HandOff{"other_names_unchanged", "cube.txt", {}, 0, "Reading cube with 8 vertexes", false},
        HandOff{"missing_model_unchanged", "nosuch.obj", {}, 1, "I can't find nosuch.obj", false}),
    CaseName());

// A PLG file with comments and the DOS end-of-file byte runs as the file glintorb-import makes
// of it, frame for frame, and standard error says it was converted.
TEST(HandOff, AnOldPlgFileRunsAsItsImport) {
    ScratchDir dir("import-handoff-old");
    dir.add_default_envmap();
    dir.write("old.plg", "# a model of the old days\r\n" + read_file(data_path("cube.plg")) + "# the end\r\n\x1a");
    ASSERT_EQ(run_program(GLINTORB_IMPORT_EXE, {"--quiet", "old.plg", "imported.plg"}, "", dir.path()).status, 0);
    RunResult converted = run_headless({"--keys", "0:+left,3:+esc", "--shot", "2:old.png", "--", "old.plg"}, "3 ", dir.path());
    RunResult imported =
        run_headless({"--keys", "0:+left,3:+esc", "--shot", "2:imported.png", "--", "imported.plg"}, "3 ", dir.path());
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_NE(converted.err.find("old.plg: an old PLG file (comments, a DOS end-of-file byte), converted by "
                                 "glintorb-import\n"),
              std::string::npos)
        << converted.err;
    EXPECT_EQ(imported.err, "");
    ASSERT_TRUE(fs::exists(dir.file("old.png")));
    EXPECT_EQ(read_file(dir.file("old.png")), read_file(dir.file("imported.png")));
}

// Killed while the program waits for its mode key, the runner cannot clean up itself: the
// temporary file still goes.
TEST(HandOff, TheTemporaryFileIsPrivateAndGoesWhenTheRunnerIsKilled) {
    ScratchDir dir("import-handoff-kill");
    dir.add_default_envmap();
    fs::create_directory(dir.file("tmp"));
    std::string model = dir.write("cube.stl", stl_binary(make_cube()));
    std::string tmp = "TMPDIR=" + dir.file("tmp");
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[1]);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        execl("/usr/bin/env", "env", tmp.c_str(), GLINTORB_HEADLESS, "--", model.c_str(), nullptr);
        _exit(127);
    }
    close(input[0]);
    auto wait_for = [&](bool empty) {
        for (int i = 0; i < 500; i++) {
            if (fs::is_empty(dir.file("tmp")) == empty) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    EXPECT_TRUE(wait_for(false)) << "no temporary file appeared";
    // The import done (the file written), the menu waiting: the converted model is the user's
    // alone, whatever the umask.
    fs::path imported;
    for (int i = 0; i < 500 && imported.empty(); i++) {
        for (const auto& entry : fs::directory_iterator(dir.file("tmp"))) {
            // The runner's own name (the import's part file beside it goes by another).
            if (entry.path().extension() == ".plg" && entry.is_regular_file() && entry.file_size() > 0) {
                imported = entry.path();
            }
        }
        if (imported.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(imported.empty()) << "the import wrote no model";
    if (!imported.empty()) {
        EXPECT_EQ(fs::status(imported).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << imported;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(input[1]);
    EXPECT_TRUE(wait_for(true)) << "the temporary PLG file was left";
}

// The tools hand a model of another format to glintorb-headless, which imports it as for any
// run of it: the turntable and the thumbnail of an STL are those of the PLG glintorb-import
// makes of it, the failed import of a file is refused naming it, and nothing is left behind.
TEST(HandOff, TheToolsTakeAModelOfAnotherFormatThroughTheRunner) {
    const std::string bin = std::string(GLINTORB_BINARY_DIR) + "/bin/";
    ScratchDir dir("import-handoff-tools");
    fs::create_directory(dir.file("tmp"));
    std::string stl = dir.write("cube.stl", stl_binary(make_cube()));
    std::string broken = dir.write("points.obj", "v 0 0 0\nv 1 0 0\np 1 2\n");
    RunResult imported = run_import({stl, dir.file("cube.plg")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    auto tool = [&](const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> env_args = {"TMPDIR=" + dir.file("tmp"), bin + program};
        env_args.insert(env_args.end(), args.begin(), args.end());
        return run_program("/usr/bin/env", env_args, "", dir.path());
    };
    struct Made {
        const char* program;
        std::vector<std::string> (*args)(const std::string& model, const std::string& out);
    };
    const Made tools[] = {
        {"glintorb-turntable", [](const std::string& model, const std::string& out) {
             return std::vector<std::string>{model, out, "--step", "30"};
         }},
        {"glintorb-thumbnailer", [](const std::string& model, const std::string& out) {
             return std::vector<std::string>{"-s", "128", model, out};
         }},
    };
    for (const Made& m : tools) {
        SCOPED_TRACE(m.program);
        if (!GLINTORB_GIF_BUILT && std::string(m.program) == "glintorb-turntable") continue;   // not built
        RunResult run = tool(m.program, m.args(stl, "from-stl"));
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        run = tool(m.program, m.args("cube.plg", "from-plg"));
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::string made = read_file(dir.file("from-stl"));
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == read_file(dir.file("from-plg"))) << "the STL's picture is its import's";

        run = tool(m.program, m.args(broken, "refused"));
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(broken), std::string::npos) << "the message names the file: " << run.err;
        EXPECT_FALSE(fs::exists(dir.file("refused")));
        EXPECT_TRUE(fs::is_empty(dir.file("tmp"))) << "a temporary file or folder was left";
    }
}

}  // namespace
