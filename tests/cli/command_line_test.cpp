// The command line, the start-up order and the console, end to end through glintorb-headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

namespace {

const std::string MENU =
    "Select mode:\n1. Standard VGA\n2. VESA 640x400\n3. VESA 640x480            \n"
    "4. VESA 800x600\n5. VESA 1024x768\n";
const std::string USAGE = "Syntax: glintorb file.plg [dth] [dphi] [dmi] [scale]\n";

// A folder with env.map and the bundled cube, where the program runs.
class CommandLine : public ::testing::Test {
protected:
    ScratchDir dir{"cli"};
    void SetUp() override {
        dir.add_default_envmap();
        dir.write("cube.plg", read_file(data_path("cube.plg")));
    }
    RunResult run(const std::vector<std::string>& program_args, const std::string& input = "1 ",
                  std::vector<std::string> machine = {}) {
        machine.push_back("--");
        machine.insert(machine.end(), program_args.begin(), program_args.end());
        return run_headless(machine, input, dir.path());
    }
};

// Where `needle` starts in `text` after position `from`, or npos.
size_t find_after(const std::string& text, const std::string& needle, size_t from) {
    return from == std::string::npos ? from : text.find(needle, from);
}

TEST_F(CommandLine, WithoutArgumentsTheUsageComesAfterMenuAndBanner) {
    // Keys other than 1 to 5, Escape included, are ignored silently before the digit.
    RunResult r = run({}, "x\x1b" "9 6 2");
    EXPECT_EQ(r.status, 1);
    size_t menu = r.out.find(MENU);
    ASSERT_EQ(menu, 0u) << r.out;
    EXPECT_EQ(r.out.find("Select mode:", 1), std::string::npos) << "menu printed again";
    size_t banner = find_after(r.out, "glintorb", MENU.size());
    size_t usage = find_after(r.out, USAGE, banner);
    ASSERT_NE(usage, std::string::npos) << r.out;
    EXPECT_EQ(usage + USAGE.size(), r.out.size()) << "nothing after the usage line";
    EXPECT_EQ(r.err, "");
}

struct Refusal {
    std::vector<std::string> args;
    std::string line;   // the last line of standard output
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.args.size() << " arguments, expecting " << ::testing::PrintToString(c.line);
}

class CommandLineRefusal : public CommandLine, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CommandLineRefusal, PrintsItsLineAndFails) {
    const Refusal& c = GetParam();
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ASSERT_GE(r.out.size(), c.line.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.line.size()), c.line) << r.out;
    EXPECT_EQ(r.out.find("Reading"), std::string::npos) << "the model must not be read";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefusal,
    ::testing::Values(
        Refusal{{"a", "2", "2", "2", "1", "extra"}, USAGE},
        Refusal{{"nosuch"}, "I can't find nosuch.plg \n"},
        Refusal{{"cube.txt"}, "I can't find cube.txt \n"},
        Refusal{{"../models/cube"}, "I can't find ../models/cube \n"},
        Refusal{{"nosuch", "0"}, "I can't find nosuch.plg \n"},   // the file is checked first
        Refusal{{"cube", "0"}, "I don't understand dth.\n"},
        Refusal{{"cube", "abc"}, "I don't understand dth.\n"},
        Refusal{{"cube", "2", "0"}, "I don't understand dphi.\n"},
        Refusal{{"cube", "2", "2", "abc"}, "I don't understand dmi.\n"},
        Refusal{{"cube", "0", "0", "0", "0"}, "I don't understand dth.\n"},
        Refusal{{"cube", "2", "2", "2", "0"}, "I don't understand scale.\n"},
        Refusal{{"cube", "2", "2", "2", "0.0"}, "I don't understand scale.\n"},
        Refusal{{"cube", "2", "2", "2", "abc"}, "I don't understand scale.\n"},
        Refusal{{"cube", "2", "2", "2", "1e-50"}, "I don't understand scale.\n"},
        Refusal{{std::string(296, 'a')},
                "The model file name is too long: at most 299 characters fit, \".plg\" included.\n"}),
    // The row's number, then its arguments (the long name cut short).
    [](const ::testing::TestParamInfo<Refusal>& info) {
        std::string args;
        for (const std::string& a : info.param.args) args += a.substr(0, 8) + " ";
        return std::to_string(info.index) + "_" + case_name(args);
    });

TEST_F(CommandLine, LongestNameThatFitsIsTried) {
    // 295 characters plus ".plg" fill the 300-character buffer with its terminating zero.
    std::string name(295, 'a');
    RunResult r = run({name});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("I can't find " + name + ".plg \n"), std::string::npos) << r.out;
}

TEST_F(CommandLine, LoaderErrorIsReportedInTwoLines) {
    dir.write("bad.plg", "justoneword\n");
    RunResult r = run({"bad"});
    EXPECT_EQ(r.status, 1);
    const std::string expected =
        "Trouble loading the Plg File:\nI didn't find the format: object_name #vertices #polys.\n";
    ASSERT_GE(r.out.size(), expected.size());
    EXPECT_EQ(r.out.substr(r.out.size() - expected.size()), expected) << r.out;
}

TEST_F(CommandLine, ConsoleInputEndingWhileWaitingFailsClearly) {
    RunResult r = run({"cube"}, "1");   // no key left for the instructions' wait
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("To abort, hit ESC.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("console input ended"), std::string::npos) << r.err;
    RunResult menu = run({"cube"}, "");   // not even a mode key
    EXPECT_EQ(menu.status, 1);
    EXPECT_NE(menu.err.find("console input ended"), std::string::npos);
}

TEST_F(CommandLine, AcceptedNumbersRunTheViewer) {
    // 5x reads as 5, negative steps and a negative scale are accepted.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cube", "5x", "-3", "-7", "-1.5"},
          std::vector<std::string>{"cube.plg"}}) {
        RunResult r = run(args, "1 ", {"--keys", "0:+esc", "--ticks-per-frame", "1"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Reading cube with 8 vertexes and 6 polygons...\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Scene has 8 points and 12 triangles.\n"), std::string::npos) << r.out;
    }
}

TEST_F(CommandLine, NormalRunReportsCameraAndSpeed) {
    // The cube's radius is 100: the first distance is 150. Escape before the first pass
    // draws no frame, and a run shorter than a tick reports both speeds as 0.
    RunResult r = run({"cube"}, "1 ", {"--keys", "0:+esc", "--ticks-per-frame", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string tail =
        "Distance: 150, theta:0, phi:60\n"
        "Scene has 8 points and 12 triangles.\n"
        "Rendering speed: 0 triangles/sec (0.0 frames/sec).\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    size_t progress = r.out.find(
        "Centering objects...\nFixing sin and cos tables...\nFixing normals of polygon vectors...\n"
        "Fixing centers...\nFixing colors...\n");
    size_t instructions = r.out.find(
        "\n\nTo navigate, use the cursor keys.\nTo zoom in/out, use SPACEBAR/V.\n"
        "To toggle wireframe view, press and release W.\n\nYou can press multiple keys at the "
        "same time.\n\nTo abort, hit ESC.\n");
    EXPECT_NE(progress, std::string::npos) << r.out;
    EXPECT_LT(progress, instructions);
}

// --record writes its GIF where the build has GIF recording (tests/recording checks what the
// file holds); a build without it refuses the option as a usage error that says why.
TEST_F(CommandLine, RecordIsRefusedWhereTheBuildHasNoGifRecording) {
    RunResult r = run({"cube"}, "1 ", {"--keys", "3:+esc", "--ticks-per-frame", "1", "--record", "1-2:x.gif"});
    if (GLINTORB_GIF_BUILT) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(read_file(dir.file("x.gif")).empty());
    } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("glintorb-headless: --record: this build has no GIF recording"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "") << "the program must not start";
        EXPECT_TRUE(read_file(dir.file("x.gif")).empty());
    }
}

TEST(HeadlessRunner, BadMachineOptionGetsUsageAndStatus2) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--shot", "0:x.png"},
          std::vector<std::string>{"--keys", "1:+nokey"}, std::vector<std::string>{"--ticks-per-frame"},
          std::vector<std::string>{"--threads", "0"}, std::vector<std::string>{"--threads", "17"},
          std::vector<std::string>{"--threads", "2x"}, std::vector<std::string>{"--threads", "-3"},
          std::vector<std::string>{"--threads"}}) {
        RunResult r = run_headless(args, "", "");
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("usage: glintorb-headless"), std::string::npos);
        EXPECT_EQ(r.out, "") << "the program must not start";
    }
}

// --threads changes nothing the user sees: the same report and, frame for frame, the same
// screenshots on one thread as on several, in the VGA mode and in 1024 x 768, solid and wire.
TEST(HeadlessRunner, ThreadsDrawTheSameRun) {
    ScratchDir dir("threads");
    dir.add_default_envmap();
    dir.write("knot.plg", read_file(data_path("knot.plg")));
    for (const char* mode : {"1 ", "5 "}) {
        std::string report[2], shots[2][3];
        const char* counts[2] = {"1", "7"};
        for (int c = 0; c < 2; c++) {
            const std::string name = std::string("t") + counts[c] + "-";
            const RunResult run = run_headless(
                {"--threads", counts[c], "--ticks-per-frame", "1", "--keys",
                 "0:+right,10:+w,10+20ms:-w,30:+esc", "--shot", "5:" + dir.file(name + "1.png"), "--shot",
                 "9:" + dir.file(name + "2.png"), "--shot", "25:" + dir.file(name + "3.png"), "--", "knot"},
                mode, dir.path());
            ASSERT_EQ(run.status, 0) << run.err;
            report[c] = run.out;
            for (int k = 0; k < 3; k++) shots[c][k] = read_file(dir.file(name + std::to_string(k + 1) + ".png"));
        }
        EXPECT_EQ(report[0], report[1]) << "mode " << mode;
        for (int k = 0; k < 3; k++) {
            EXPECT_FALSE(shots[0][k].empty());
            EXPECT_EQ(shots[0][k], shots[1][k]) << "mode " << mode << " shot " << k + 1;
        }
    }
}

}  // namespace
