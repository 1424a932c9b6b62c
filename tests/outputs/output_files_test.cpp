// Every kind of output of every program, under the one policy for output names: a link named
// as the output is replaced and never written through, a folder or a pipe is refused and left
// alone, and a write that fails part way leaves the old file and no part file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "frontends/common/psf_font.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

std::string program(const std::string& name) { return std::string(GLINTORB_BINARY_DIR) + "/bin/" + name; }

// One kind of output: the program and its arguments, OUT standing for the output's name.
struct Output {
    const char* kind;
    const char* program;
    std::vector<std::string> args;
    std::string console;     // standard input
    int refused_status;      // the status when the output cannot be written (the runner's run goes on)
    std::string ext = ".out";  // the output's names end so (the recorder's format goes by it)
};

std::vector<Output> outputs() {
    std::vector<Output> all = {
        {"screenshot", "glintorb-headless", {"--keys", "2:+esc", "--shot", "1:OUT", "--", "cube.plg"}, "1 ", 0},
        {"recording", "glintorb-headless", {"--keys", "3:+esc", "--record", "1-2:OUT", "--", "cube.plg"}, "1 ", 0},
        {"video", "glintorb-headless", {"--keys", "3:+esc", "--record", "1-2:OUT", "--", "cube.plg"}, "1 ", 0, ".mp4"},
        {"imported model", "glintorb-import", {"--", "grid.obj", "OUT"}, "", 1},
        {"thumbnail", "glintorb-thumbnailer", {"-s", "32", "cube.plg", "OUT"}, "", 1},
        {"turntable", "glintorb-turntable", {"cube.plg", "OUT", "--step", "90", "--size", "32"}, "", 1},
        {"map", "glintorb-mkenv", {"OUT"}, "", 1},
        {"map picture", "glintorb-mkenv", {"--decode", "env.map", "OUT"}, "", 1},
        {"font table", "glintorb-fonttable", {"OUT"}, "", 1},
    };
    std::vector<Output> built;
    for (const Output& o : all) {
        if (!fs::exists(program(o.program))) continue;                          // not in this build
        if (std::string(o.kind) == "recording" && !GLINTORB_GIF_BUILT) continue;  // refused up front
        if (std::string(o.kind) == "video" && !GLINTORB_VIDEO_BUILT) continue;
        if (std::string(o.kind) == "font table" && !fs::exists(PSF_CONSOLE_FONT)) continue;
        built.push_back(o);
    }
    return built;
}

// A folder with env.map, the cube and a grid of 2 x 20 x 20 triangles as OBJ, where the
// programs run.
class Outputs : public ::testing::Test {
protected:
    ScratchDir dir{"outputs"};
    void SetUp() override {
        dir.add_default_envmap();
        dir.write("cube.plg", read_file(data_path("cube.plg")));
        std::string obj;
        for (int y = 0; y <= 20; y++) {
            for (int x = 0; x <= 20; x++) obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
        }
        for (int y = 0; y < 20; y++) {
            for (int x = 0; x < 20; x++) {
                int a = y * 21 + x + 1;
                obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 22) + "\n";
                obj += "f " + std::to_string(a) + " " + std::to_string(a + 22) + " " + std::to_string(a + 21) + "\n";
            }
        }
        dir.write("grid.obj", obj);
    }

    // Runs the output's program with OUT as `out`; under a file size limit of 1 block when
    // `limited`, with the signal it raises ignored, so that writes past it fail.
    RunResult run(const Output& o, const std::string& out, bool limited = false) {
        std::vector<std::string> args = o.args;
        for (std::string& a : args) {
            if (size_t at = a.find("OUT"); at != std::string::npos) a.replace(at, 3, out);
        }
        if (!limited) return run_program(program(o.program), args, o.console, dir.path());
        args.insert(args.begin(), {"-c", "ulimit -f 1; trap '' XFSZ; exec \"$0\" \"$@\"", program(o.program)});
        return run_program("/bin/sh", args, o.console, dir.path());
    }

    bool part_left() const {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().find(".part") != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(Outputs, ALinkNamedAsTheOutputIsReplacedNeverWrittenThrough) {
    EXPECT_GE(outputs().size(), 3u) << "the screenshot, the map and its picture are always built";
    for (const Output& o : outputs()) {
        SCOPED_TRACE(o.kind);
        const std::string victim = dir.write("victim", "keep"), link = dir.file("link" + o.ext);
        fs::remove(link);
        fs::create_symlink(victim, link);
        RunResult r = run(o, link);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link))) << "the link itself is replaced";
        EXPECT_GT(fs::file_size(link), 4u);
        EXPECT_EQ(read_file(victim), "keep");
        EXPECT_FALSE(part_left());
    }
}

TEST_F(Outputs, AFolderOrAPipeNamedAsTheOutputIsRefusedAndLeftAlone) {
    for (const Output& o : outputs()) {
        const std::string folder = dir.file("folder" + o.ext), pipe = dir.file("pipe" + o.ext);
        if (!fs::exists(folder)) fs::create_directory(folder);
        if (!fs::exists(pipe)) {
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        }
        for (const std::string& out : {folder, pipe}) {
            SCOPED_TRACE(std::string(o.kind) + " to " + out);
            RunResult r = run(o, out);
            EXPECT_EQ(r.status, o.refused_status) << r.out << r.err;
            EXPECT_NE(r.err.find("cannot write " + out + ": not a regular file"), std::string::npos) << r.err;
            EXPECT_EQ(fs::is_directory(out), out == folder);
            EXPECT_EQ(fs::is_fifo(out), out == pipe);
            EXPECT_FALSE(part_left());
        }
    }
}

TEST_F(Outputs, AWriteThatFailsPartWayLeavesTheOldFileAndNoPartFile) {
    for (const Output& o : outputs()) {
        SCOPED_TRACE(o.kind);
        const std::string out = dir.write("old" + o.ext, "old");
        RunResult r = run(o, out, true);
        EXPECT_EQ(r.status, o.refused_status) << r.out << r.err;
        // The tools that run the headless runner meet the limit earlier, in their own folder.
        EXPECT_NE(r.err.find("cannot "), std::string::npos) << r.err;
        EXPECT_EQ(read_file(out), "old");
        EXPECT_FALSE(part_left());
    }
}

}  // namespace
