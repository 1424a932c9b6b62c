// The table-driven command line: what the parse hands to the rows and what it leaves, the
// usage errors, and the help's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/options.h"

namespace {

// A table that writes down what its rows were given, in order.
struct Traced {
    std::vector<std::string> trace;
    OptionTable table(OptionTable::Arguments arguments) {
        auto note = [this](const char* name) {
            return [this, name](const std::string& argument) {
                trace.push_back(std::string(name) + "=" + argument);
                return argument == "bad" ? std::string("refused ") + name : std::string();
            };
        };
        return {"prog",
                "usage: prog\n",
                {{{"--flag", "-f"}, "", "a switch", note("flag")},
                 {{"--value"}, "V", "takes one", note("value")},
                 {{"--quiet"}, "", "taken and ignored", {}}},
                "",
                arguments,
                "--other_"};
    }
};

std::vector<std::string> parse(OptionTable table, std::vector<std::string> args) {
    std::vector<char*> argv = {const_cast<char*>("prog")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return table.parse(int(argv.size()) - 1, argv.data());
}

struct ParseCase {
    const char* what;
    OptionTable::Arguments arguments;
    std::vector<std::string> args;
    std::vector<std::string> trace;   // what the rows were given
    std::vector<std::string> rest;    // what the parse answers
};

using A = OptionTable::Arguments;
const ParseCase PARSES[] = {
    {"options and files mixed", A::mixed, {"a", "--value", "1", "-f", "b"}, {"value=1", "flag="}, {"a", "b"}},
    {"an argument joined by =", A::mixed, {"--value=x=y", "--value="}, {"value=x=y", "value="}, {}},
    {"an argument that looks like an option", A::mixed, {"--value", "--flag"}, {"value=--flag"}, {}},
    {"-- ends the options", A::mixed, {"--flag", "--", "--value", "-f"}, {"flag="}, {"--value", "-f"}},
    {"a row without an action", A::mixed, {"--quiet", "a"}, {}, {"a"}},
    {"the first argument ends a front end's options", A::trailing, {"-f", "model", "--value", "-2"}, {"flag="},
     {"model", "--value", "-2"}},
    {"-- before a front end's arguments", A::trailing, {"--value", "1", "--", "-model"}, {"value=1"}, {"-model"}},
    {"another parser's options pass", A::mixed, {"--other_x=1", "-f", "--other_y"}, {"flag="},
     {"--other_x=1", "--other_y"}},
};

TEST(OptionTable, HandsEachRowItsArgumentAndAnswersTheRest) {
    for (const ParseCase& c : PARSES) {
        SCOPED_TRACE(c.what);
        Traced traced;
        EXPECT_EQ(parse(traced.table(c.arguments), c.args), c.rest);
        EXPECT_EQ(traced.trace, c.trace);
    }
}

struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    const char* message;   // the error stream's first line
};

const ErrorCase ERRORS[] = {
    {"an unknown option", {"--nosuch"}, "prog: unknown option --nosuch"},
    {"an unknown short option", {"-x", "a"}, "prog: unknown option -x"},
    {"an unknown option given an argument", {"--nosuch=1"}, "prog: unknown option --nosuch"},
    {"a missing argument", {"-f", "--value"}, "prog: --value needs a value \\(V\\)"},
    {"an argument for a switch", {"--flag=1"}, "prog: --flag takes no value"},
    {"a refused argument", {"--value", "bad"}, "prog: refused value"},
};

TEST(OptionTableDeathTest, AUsageErrorSaysWhyAndEndsWithStatus2) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ErrorCase& c : ERRORS) {
        SCOPED_TRACE(c.what);
        Traced traced;
        EXPECT_EXIT(parse(traced.table(A::mixed), c.args), ::testing::ExitedWithCode(2),
                    std::string("^") + c.message + "\nusage: prog\n");
    }
    // --help wins over every fault of the command line before "--"; after it, it is a file.
    Traced traced;
    EXPECT_EXIT(parse(traced.table(A::mixed), {"--nosuch", "--value", "bad", "--help"}),
                ::testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(parse(traced.table(A::mixed), {"--", "--help", "--version"}),
              (std::vector<std::string>{"--help", "--version"}));
}

// Names, argument and help in two columns; a head too long for the first column puts its
// help on the next line; further help lines line up under the first.
TEST(OptionTable, HelpListsEveryRowThenHelpAndVersion) {
    OptionTable table = {"prog",
                         "usage: prog\n",
                         {{{"--a", "-a"}, "N", "first\nsecond", {}},
                          {{"--a-rather-long-name"}, "VALUE", "below", {}}},
                         "end\n"};
    EXPECT_EQ(table.help(),
              "usage: prog\n"
              "  --a, -a N              first\n"
              "                         second\n"
              "  --a-rather-long-name VALUE\n"
              "                         below\n"
              "  --help                 show this text and end\n"
              "  --version              show the version and end\n"
              "end\n");
}

}  // namespace
