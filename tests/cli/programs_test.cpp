// Every program's command line as a user meets it: --help and --version wherever they stand
// before "--", a bad option, and each man page held to the options its program's --help lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// Every program build/bin may hold; those this build did not make are left out.
const char* const PROGRAMS[] = {"glintorb",           "glintorb-headless",    "glintorb-mkenv",
                                "glintorb-import",    "glintorb-turntable",   "glintorb-thumbnailer",
                                "glintorb-fonttable", "glintorb-bench",       "glintorb-import-bench",
                                "glintorb-osmesa"};
// The programs with a man page (docs/man/PROGRAM.1).
const std::set<std::string> MANUALS = {"glintorb",           "glintorb-headless",  "glintorb-mkenv",
                                       "glintorb-import",    "glintorb-turntable", "glintorb-thumbnailer"};

std::string built(const std::string& program) { return std::string(GLINTORB_BINARY_DIR) + "/bin/" + program; }

std::vector<std::string> built_programs() {
    std::vector<std::string> found;
    for (const char* p : PROGRAMS) {
        if (fs::exists(built(p))) found.push_back(p);
    }
    return found;
}

// The options a --help text lists, one to a line ("  --shot K:FILE   write ..."), each as
// its names and argument ("--shot K:FILE"). The help starts two spaces after the head, or on
// the next line.
std::set<std::string> help_options(const std::string& help) {
    std::set<std::string> options;
    std::regex line_re(R"(^  (-[^ ].*?)(  |$))");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, line_re)) options.insert(std::regex_replace(m[1].str(), std::regex(","), ""));
    }
    return options;
}

// The options a man page's OPTIONS section tags (".TP" and then ".BI \-\-shot " K:FILE"" or
// "\fB\-\-crease\fR \fIDEG\fR"), in the same form; "--" itself is left out.
std::set<std::string> manual_options(const std::string& page) {
    std::set<std::string> options;
    size_t start = page.find(".SH OPTIONS");
    if (start == std::string::npos) return options;
    size_t end = page.find("\n.SH ", start + 1);
    std::istringstream lines(page.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::string previous;
    for (std::string line; std::getline(lines, line); previous = line) {
        if (previous != ".TP") continue;
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        line = std::regex_replace(line, std::regex(R"(\\f[BIR]|^\.BI? |")"), "");
        line = std::regex_replace(line, std::regex(" +"), " ");
        line = std::regex_replace(line, std::regex("^ | $|,"), "");
        if (line != "--") options.insert(line);
    }
    return options;
}

struct Asked {
    const char* what;
    std::vector<std::string> args;   // "ARG" stands for an option of the program's that takes an argument
    bool version;                    // the version is asked for, else the help
};

const Asked ASKED[] = {
    {"help alone", {"--help"}, false},
    {"version alone", {"--version"}, true},
    {"help after an option and its argument", {"ARG", "1", "--help"}, false},
    {"version after an option and its argument", {"ARG", "1", "--version"}, true},
    {"help after arguments", {"model.plg", "out.png", "--help"}, false},
    {"version between arguments", {"model.plg", "--version", "out.png"}, true},
    {"help after an unknown option", {"--frobnicate", "--help"}, false},
    {"help and version: the first wins", {"--version", "--help"}, true},
};

// --help and --version answer wherever they stand before "--", print to standard output only,
// write no file and end with status 0, whatever else the command line holds.
TEST(Programs, HelpAndVersionAnswerAnywhereAndWriteNothing) {
    std::vector<std::string> programs = built_programs();
    ASSERT_GE(programs.size(), 6u);
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        ScratchDir dir("programs");
        RunResult help = run_program(built(program), {"--help"}, "", dir.path());
        ASSERT_EQ(help.status, 0);
        ASSERT_EQ(help.out.rfind("usage: " + program, 0), 0u) << help.out;
        std::set<std::string> listed = help_options(help.out);
        EXPECT_TRUE(listed.count("--help") && listed.count("--version")) << help.out;
        std::string with_argument;
        for (const std::string& option : listed) {
            if (option.find(' ') != std::string::npos) with_argument = option.substr(0, option.find(' '));
        }
        // "PROGRAM VERSION", then the copyright and licence lines.
        const std::regex version_re(program + " [0-9]+(\\.[0-9]+)*\n([^\n]+\n)+");
        for (const Asked& asked : ASKED) {
            SCOPED_TRACE(asked.what);
            std::vector<std::string> args;
            bool skip = false;
            for (const std::string& a : asked.args) {
                if (a == "ARG") skip = with_argument.empty();
                args.push_back(a == "ARG" ? with_argument : a);
            }
            if (skip) continue;
            RunResult r = run_program(built(program), args, "", dir.path());
            EXPECT_EQ(r.status, 0) << r.err;
            if (asked.version) {
                EXPECT_TRUE(std::regex_match(r.out, version_re)) << r.out;
            } else {
                EXPECT_EQ(r.out, help.out);
            }
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(fs::is_empty(dir.path())) << "a file was written";
        }
    }
}

// An unknown option is a usage error: the program's name and why, then its usage, on the
// error stream, status 2, nothing run and nothing written.
TEST(Programs, AnUnknownOptionIsAUsageError) {
    for (const std::string& program : built_programs()) {
        SCOPED_TRACE(program);
        ScratchDir dir("programs");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--frobnicate"}, std::vector<std::string>{"--frobnicate=1", "a", "b"}}) {
            RunResult r = run_program(built(program), args, "", dir.path());
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err.rfind(program + ": unknown option --frobnicate\nusage: " + program, 0), 0u) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(fs::is_empty(dir.path()));
        }
    }
}

// Each man page tags exactly the options its program's --help lists, with the same argument
// names, and has the usual sections.
TEST(Programs, EachManPageListsTheOptionsOfItsTable) {
    for (const std::string& program : built_programs()) {
        if (!MANUALS.count(program)) continue;
        SCOPED_TRACE(program);
        std::string page = read_file(std::string(GLINTORB_SOURCE_DIR) + "/docs/man/" + program + ".1");
        ASSERT_FALSE(page.empty()) << "no docs/man/" << program << ".1";
        for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH EXIT STATUS",
                                    ".SH FILES", ".SH SEE ALSO"}) {
            EXPECT_NE(page.find(section), std::string::npos) << section;
        }
        RunResult help = run_program(built(program), {"--help"}, "", "");
        ASSERT_EQ(help.status, 0);
        EXPECT_EQ(manual_options(page), help_options(help.out));
    }
}

}  // namespace
