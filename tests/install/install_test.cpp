// The installed programs: an install into a private prefix runs every program's --version and
// finds the shared files; the thumbnailer runs as a desktop runs it; the Debian package
// installs and goes again.
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "frontends/common/child.h"
#include "glintorb_version.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> PROGRAMS = {"glintorb",           "glintorb-headless",  "glintorb-mkenv",
                                           "glintorb-import",    "glintorb-turntable", "glintorb-thumbnailer"};

std::string built(const std::string& program) { return std::string(GLINTORB_BINARY_DIR) + "/bin/" + program; }

// The programs this build made.
std::vector<std::string> built_programs() {
    std::vector<std::string> found;
    for (const std::string& p : PROGRAMS) {
        if (fs::exists(built(p))) found.push_back(p);
    }
    return found;
}

// One install for the whole suite, in a folder of its own.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new ScratchDir("install_prefix");
        install_ = new RunResult(run_program(GLINTORB_CMAKE, {"--install", GLINTORB_BINARY_DIR, "--prefix", prefix_->path()},
                                             "", "", 120));
    }
    static void TearDownTestSuite() {
        delete install_;
        delete prefix_;
    }
    void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->out << install_->err; }

    static std::string in_prefix(const std::string& path) { return prefix_->path() + "/" + path; }

    // The thumbnailer's command as the installed .thumbnailer file gives it, with %s, %i and
    // %o filled in and the program found in the prefix's bin/, as on the desktop's PATH.
    static RunResult run_thumbnailer_entry(const std::string& size, const std::string& input, const std::string& output,
                                           const std::string& dir) {
        std::string entry = read_file(in_prefix("share/thumbnailers/glintorb.thumbnailer"));
        std::smatch exec;
        if (!std::regex_search(entry, exec, std::regex("\nExec=([^\n]*)"))) return {};
        std::istringstream words(exec[1].str());
        std::vector<std::string> argv;
        for (std::string word; words >> word;) {
            if (word == "%s") word = size;
            if (word == "%i") word = input;
            if (word == "%o") word = output;
            argv.push_back(word);
        }
        std::string program = in_prefix("bin/" + argv[0]);
        argv.erase(argv.begin());
        return run_program(program, argv, "", dir);
    }

    static ScratchDir* prefix_;
    static RunResult* install_;
};
ScratchDir* Installed::prefix_ = nullptr;
RunResult* Installed::install_ = nullptr;

TEST_F(Installed, EveryProgramSaysItsVersionAndTheSharedFilesAreInPlace) {
    std::vector<std::string> programs = built_programs();
    ASSERT_GE(programs.size(), 4u);
    for (const std::string& program : programs) {
        RunResult run = run_program(in_prefix("bin/" + program), {"--version"}, "", "");
        EXPECT_EQ(run.status, 0) << program;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), program + " " + std::string(GLINTORB_VERSION) + "\n");
        EXPECT_NE(run.out.find(std::string(GLINTORB_COPYRIGHT) + "\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("MIT licence"), std::string::npos) << run.out;
        EXPECT_TRUE(fs::exists(in_prefix("share/man/man1/" + program + ".1.gz"))) << program;
    }
    for (const char* file : {"share/glintorb/env.map", "share/glintorb/cube.plg", "share/glintorb/knot15000.plg",
                             "share/applications/glintorb.desktop", "share/mime/packages/glintorb.xml",
                             "share/thumbnailers/glintorb.thumbnailer", "share/icons/hicolor/48x48/apps/glintorb.png",
                             "share/icons/hicolor/256x256/apps/glintorb.png", "share/doc/glintorb/copyright"}) {
        EXPECT_TRUE(fs::is_regular_file(in_prefix(file))) << file;
    }
    EXPECT_FALSE(fs::exists(in_prefix("bin/test_recording"))) << "tests are not installed";

    // The installed turntable, in a folder without env.map, finds the installed one.
    ScratchDir dir("install_turntable");
    RunResult run = run_program(in_prefix("bin/glintorb-turntable"),
                                {in_prefix("share/glintorb/cube.plg"), "cube.gif", "--step", "45"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(dir.file("cube.gif")));
}

TEST_F(Installed, TheThumbnailerAsADesktopRunsItWritesAPictureOrNothing) {
    ScratchDir dir("install_thumbnail");
    struct Case {
        const char* size;
        int width, height;
    };
    for (const Case& c : {Case{"128", 128, 128}, Case{"256", 256, 256}, Case{"1024", 768, 768}, Case{"5", 5, 5}}) {
        SCOPED_TRACE(c.size);
        std::string out = dir.file(std::string("knot-") + c.size + ".png");
        RunResult run = run_thumbnailer_entry(c.size, in_prefix("share/glintorb/knot.plg"), out, dir.path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        RgbaImage image = read_rgba(out);
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.rgba[3], 0) << "the corner shows no model: transparent";
        if (c.width < 64) continue;
        size_t opaque = 0;
        for (size_t i = 3; i < image.rgba.size(); i += 4) opaque += image.rgba[i] == 255;
        EXPECT_GT(opaque, image.rgba.size() / 4 / 20) << "the model covers a good part of the picture";
    }

    std::string broken = dir.write("broken.plg", "cube 8 6\n1 2 3\n");
    std::string listed = dir.write("looks.obj", "v 1 2 3\n");
    for (const std::string& input : {broken, dir.file("missing.plg"), listed, dir.path()}) {
        SCOPED_TRACE(input);
        std::string out = dir.file("refused.png");
        RunResult run = run_thumbnailer_entry("128", input, out, dir.path());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("glintorb-thumbnailer: "), std::string::npos);
        EXPECT_FALSE(fs::exists(out));
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
        }
    }
    RunResult run = run_thumbnailer_entry("0", in_prefix("share/glintorb/knot.plg"), dir.file("zero.png"), dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(fs::exists(dir.file("zero.png")));
}

// A desktop that reads the installed files opens every claimed model type with glintorb, knows
// a .plg by its name, and takes .obj for a model by its name alone: a private data folder
// holds the system's MIME package with the installed one and the installed desktop entry,
// and the databases that the package's dpkg triggers would make of them.
TEST_F(Installed, TheDesktopOpensEveryClaimedTypeWithGlintorb) {
    const std::string system_types = "/usr/share/mime/packages/freedesktop.org.xml";
    for (const std::string tool : {"/usr/bin/gio", "/usr/bin/update-mime-database", "/usr/bin/update-desktop-database",
                                   system_types.c_str()}) {
        if (!fs::exists(tool)) GTEST_SKIP() << tool << " is missing: the desktop's view is not checked";
    }
    ScratchDir home("install_desktop");
    std::string data = home.file("share");
    fs::create_directories(data + "/mime/packages");
    fs::create_directories(data + "/applications");
    fs::copy_file(system_types, data + "/mime/packages/freedesktop.org.xml");
    fs::copy_file(in_prefix("share/mime/packages/glintorb.xml"), data + "/mime/packages/glintorb.xml");
    fs::copy_file(in_prefix("share/applications/glintorb.desktop"), data + "/applications/glintorb.desktop");
    ASSERT_EQ(run_program("/usr/bin/update-mime-database", {data + "/mime"}, "", "").status, 0);
    ASSERT_EQ(run_program("/usr/bin/update-desktop-database", {data + "/applications"}, "", "").status, 0);
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = {"XDG_DATA_DIRS=" + data,
                                    "XDG_DATA_HOME=" + home.file("data"), "XDG_CONFIG_HOME=" + home.file("config"),
                                    "XDG_CONFIG_DIRS=" + home.file("config"),
                                    "PATH=" + in_prefix("bin") + ":" + (path ? path : "/usr/bin:/bin")};
    auto gio = [&](std::vector<std::string> args) {
        args.insert(args.begin(), env.begin(), env.end());
        args.insert(args.begin() + long(env.size()), "/usr/bin/gio");
        return run_program("/usr/bin/env", args, "", home.path());
    };

    std::string entry = read_file(in_prefix("share/applications/glintorb.desktop"));
    std::smatch claimed;
    ASSERT_TRUE(std::regex_search(entry, claimed, std::regex("\nMimeType=([^\n]*)")));
    std::string thumbnailed = read_file(in_prefix("share/thumbnailers/glintorb.thumbnailer"));
    EXPECT_NE(thumbnailed.find("\nMimeType=" + claimed[1].str() + "\n"), std::string::npos)
        << "the thumbnailer takes the types the viewer opens";
    std::istringstream types(claimed[1].str());
    int count = 0;
    for (std::string type; std::getline(types, type, ';');) {
        SCOPED_TRACE(type);
        count++;
        RunResult run = gio({"mime", type});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("Registered applications:\n\tglintorb.desktop"), std::string::npos) << run.out;
    }
    EXPECT_GE(count, 10);

    // By the name alone, as a file manager guesses before it reads a file.
    for (auto [name, type] : {std::pair{"part.plg", "model/x-plg"}, {"PART.PLG", "model/x-plg"}, {"part.obj", "model/obj"},
                              {"part.stl", "model/stl"}, {"part.ply", "model/x-ply"}}) {
        home.write(name, "\n");   // an empty file is text/plain whatever its name
        RunResult run = gio({"info", "-a", "standard::fast-content-type", home.file(name)});
        EXPECT_NE(run.out.find("standard::fast-content-type: " + std::string(type) + "\n"), std::string::npos)
            << name << ": " << run.out << run.err;
    }

    // No pattern is given twice (globs match either case already).
    std::string package = read_file(in_prefix("share/mime/packages/glintorb.xml"));
    std::set<std::string> patterns;
    const std::regex pattern_attribute("pattern=\"([^\"]*)\"");
    for (std::sregex_iterator it(package.begin(), package.end(), pattern_attribute), end; it != end; ++it) {
        std::string pattern = (*it)[1].str();
        std::transform(pattern.begin(), pattern.end(), pattern.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_TRUE(patterns.insert(pattern).second) << pattern << " twice";
    }
    if (fs::exists("/usr/bin/desktop-file-validate")) {
        RunResult valid = run_program("/usr/bin/desktop-file-validate", {in_prefix("share/applications/glintorb.desktop")}, "", "");
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
        EXPECT_EQ(valid.out, "");
    }
}

// A model of another format goes through glintorb-import beside the thumbnailer: here a
// stand-in that answers with the cube for *.obj, hangs for *.ply and fails for anything else.
TEST_F(Installed, OtherFormatsGoThroughTheImportBesideTheTools) {
    ScratchDir other("install_import");
    fs::create_directories(other.file("bin"));
    fs::create_directories(other.file("share"));
    for (const char* program : {"glintorb-headless", "glintorb-thumbnailer", "glintorb-turntable"}) {
        fs::copy_file(in_prefix(std::string("bin/") + program), other.file(std::string("bin/") + program));
    }
    fs::copy(in_prefix("share/glintorb"), other.file("share/glintorb"));
    std::string stand_in = other.write("bin/glintorb-import",
                                       "#!/bin/sh\n[ \"$1\" = -- ] && shift\ncase \"$1\" in\n"
                                       "*.obj) cp '" + in_prefix("share/glintorb/cube.plg") + "' \"$2\" ;;\n"
                                       "*.ply) echo $$ > '" + other.file("hung.pid") + "'; exec sleep 60 ;;\n"
                                       "*) echo 'cannot read it' >&2; exit 1 ;;\nesac\n");
    fs::permissions(stand_in, fs::perms::owner_all, fs::perm_options::add);
    std::string obj = other.write("box.obj", "v 0 0 0\n"), stl = other.write("box.stl", "solid\n");

    RunResult run = run_program(other.file("bin/glintorb-thumbnailer"), {"-s", "64", obj, "box.png"}, "", other.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_rgba(other.file("box.png")).width, 64);
    run = run_program(other.file("bin/glintorb-turntable"), {obj, "box.gif", "--step", "90"}, "", other.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(other.file("box.gif")));

    run = run_program(other.file("bin/glintorb-thumbnailer"), {"-s", "64", stl, "refused.png"}, "", other.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no thumbnail of " + stl), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cannot read it"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(other.file("refused.png")));

    // An import that hangs ends with the thumbnailer's run at its time limit: nothing written,
    // no import left running, the private folder gone.
    std::string ply = other.write("box.ply", "ply\n");
    fs::create_directories(other.file("tmp"));
    std::vector<std::string> args = {"TMPDIR=" + other.file("tmp"), other.file("bin/glintorb-thumbnailer"), "-s", "64",
                                     ply, "refused.png"};
    run = run_program("/usr/bin/env", args, "", other.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("did not finish in time"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(other.file("refused.png")));
    EXPECT_TRUE(fs::is_empty(other.file("tmp")));
    std::string hung = read_file(other.file("hung.pid"));
    ASSERT_FALSE(hung.empty());
    auto running = [&] {
        // A process that has ended, reaped or not, is no longer in state R, S or D.
        std::string stat = read_file("/proc/" + hung.substr(0, hung.find('\n')) + "/stat");
        size_t paren = stat.rfind(')');
        return paren != std::string::npos && paren + 2 < stat.size() &&
               std::string("RSD").find(stat[paren + 2]) != std::string::npos;
    };
    for (int i = 0; i < 200 && running(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(running()) << "the import outlived the run";
}

// The tools' runs of glintorb-headless end at their time limit, whatever the child does, and
// keep a bounded part of what it writes.
TEST(ChildRun, AChildIsBoundInTimeAndInTheOutputKept) {
    auto within = [](int timeout_ms, std::string input = "") {
        ChildOptions options;
        options.limits.timeout_ms = timeout_ms;
        options.input = std::move(input);
        return options;
    };
    auto start = std::chrono::steady_clock::now();
    ChildResult hung = child_run("/bin/sleep", {"30"}, within(300));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(hung.timed_out);
    EXPECT_EQ(hung.status, -1);
    EXPECT_LT(seconds, 10.0);
    ChildResult echoed = child_run("/bin/cat", {}, within(10000, "console keys"));
    EXPECT_EQ(echoed.status, 0);
    EXPECT_EQ(echoed.out, "console keys");
    EXPECT_EQ(child_run("/nonexistent/program", {}, within(10000)).status, 127);
    // A child writing more than is kept runs to its end; the rest of its output is dropped.
    ChildResult flood = child_run("/bin/sh", {"-c", "head -c 70000000 /dev/zero; echo done >&2"}, within(20000));
    EXPECT_EQ(flood.status, 0);
    EXPECT_TRUE(flood.cut);
    EXPECT_EQ(flood.out.size(), CHILD_OUTPUT_KEPT);
    EXPECT_EQ(flood.err, "done\n");
    EXPECT_FALSE(echoed.cut);
}

// The installed programs under `root` ("" for this machine) run, and find their files.
void check_installed(const std::string& root) {
    for (const std::string& program : built_programs()) {
        RunResult run = run_program(root + "/usr/bin/" + program, {"--version"}, "", "");
        EXPECT_EQ(run.status, 0) << program;
    }
    ScratchDir work("deb_thumbnail");
    RunResult run = run_program(root + "/usr/bin/glintorb-thumbnailer",
                                {"-s", "64", root + "/usr/share/glintorb/cube.plg", work.file("c.png")}, "", work.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(read_rgba(work.file("c.png")).ok);
}

// The package, built by cpack (once: cpack builds in the build folder, which two runs at a
// time would share), names the libraries it needs, passes lintian's pedantic checks without an
// error or a warning, installs with dpkg and goes again: into a private dpkg root whenever
// this runs as root, into this machine itself in CI (CI set) only.
TEST(DebianPackage, PassesLintianInstallsItsProgramsAndGoesCleanly) {
    ScratchDir dir("deb");
    RunResult pack = run_program(
        GLINTORB_CPACK, {"-G", "DEB", "--config", std::string(GLINTORB_BINARY_DIR) + "/CPackConfig.cmake", "-B", dir.path()},
        "", dir.path(), 240);
    std::string deb;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    }
    ASSERT_FALSE(deb.empty()) << pack.out << pack.err;
    RunResult info = run_program("/usr/bin/dpkg-deb", {"--field", deb, "Depends"}, "", "");
    for (const char* library : {"libc6", "libgif7", "libpng16-16", "libstdc++6"}) {
        EXPECT_NE(info.out.find(library), std::string::npos) << info.out;
    }
    info = run_program("/usr/bin/dpkg-deb", {"--field", deb, "Maintainer"}, "", "");
    EXPECT_TRUE(std::regex_match(info.out, std::regex("[^<>\n]+ <[^<> \n]+@[^<> \n]+>\n"))) << info.out;
    if (fs::exists("/usr/bin/lintian")) {
        RunResult lint = run_program("/usr/bin/lintian", {"--pedantic", deb}, "", dir.path(), 240);
        EXPECT_FALSE(std::regex_search(lint.out, std::regex("(^|\n)[EW]: "))) << lint.out << lint.err;
    }
    if (geteuid() != 0) GTEST_SKIP() << "dpkg needs root: the package is built, not installed";

    // A private root: the package's files and nothing else, then none of them.
    std::string root = dir.file("root");
    fs::create_directories(root + "/var/lib/dpkg/info");
    fs::create_directories(root + "/var/lib/dpkg/updates");
    dir.write("root/var/lib/dpkg/status", "");
    RunResult in = run_program("/usr/bin/dpkg", {"--root=" + root, "--force-depends", "--force-script-chrootless", "-i", deb},
                               "", "", 120);
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    check_installed(root);
    RunResult out = run_program("/usr/bin/dpkg", {"--root=" + root, "--force-script-chrootless", "-r", "glintorb"}, "", "", 120);
    ASSERT_EQ(out.status, 0) << out.out << out.err;
    EXPECT_FALSE(fs::exists(root + "/usr")) << "every file and folder of the package went";

    // This machine, with its dependencies checked by dpkg.
    const char* ci = std::getenv("CI");
    if (ci == nullptr || *ci == '\0') {
        GTEST_SKIP() << "built and checked in a private dpkg root; dpkg -i into this machine runs in CI only (CI set)";
    }
    in = run_program("/usr/bin/dpkg", {"-i", deb}, "", "", 240);
    ASSERT_EQ(in.status, 0) << in.out << in.err;
    check_installed("");
    out = run_program("/usr/bin/dpkg", {"-r", "glintorb"}, "", "", 240);
    EXPECT_EQ(out.status, 0) << out.out << out.err;
    EXPECT_FALSE(fs::exists("/usr/bin/glintorb-headless"));
    EXPECT_FALSE(fs::exists("/usr/share/glintorb"));
}

}  // namespace
