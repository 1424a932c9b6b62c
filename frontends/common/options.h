// Every program's command line, written once as a table: each row names an option, its
// argument, its help and what it does. The same rows answer --help, find the usage errors and
// are what the man pages are held against (tests/cli). --help and --version are in every
// table without being written: the parser adds them.
//
// Adding an option to a program is adding a row to its table:
//
//   int main(int argc, char** argv) {
//       int mode = 3;
//       bool loud = false;
//       std::string name;
//       const OptionTable command = {
//           "glintorb-turntable",
//           "usage: glintorb-turntable MODEL OUT.gif [--mode N]\n"
//           "Writes one full turn of MODEL as an animated GIF.\n",
//           {
//               {{"--mode"}, "N", "display mode 1 to 5 (default 3)", option_int(mode, 1, 5, "--mode takes 1 to 5")},
//               {{"--loud"}, "", "say more", option_set(loud)},
//               {{"--name"}, "TEXT", "...", [&](const std::string& text) {
//                    if (text.empty()) return std::string("--name takes a name");   // refused: a usage error
//                    name = text;
//                    return std::string();                                         // taken
//                }},
//           },
//           "Exit status: 0 written, 1 failed, 2 bad usage.\n"};
//       std::vector<std::string> files = command.parse(argc, argv);
//       ...
//
// The actions run in the order the options are given, and only after the whole command line
// has been checked for --help and --version, which win wherever they stand before "--". A
// front end (the window, the headless runner, the page) gives its rows to the start path
// instead (start.h), which adds --threads and --import-option and parses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What an option does with its argument ("" for an option that takes none): answers "" when
// it is taken, else why it is refused, which the parser reports as a usage error.
using OptionAction = std::function<std::string(const std::string& argument)>;

struct Option {
    std::vector<std::string> names;   // {"--shot"}; several spellings of one option: {"--help", "-h"}
    std::string argument;             // what --help calls its argument ("K:FILE"); "" when it takes none
    std::string help;                 // one line, or several separated by '\n'
    OptionAction action;              // what it does; a row without one is taken and ignored
};

// Actions for the usual targets. The refusal is the usage error's text.
OptionAction option_set(bool& target);                     // a switch: target becomes true
OptionAction option_text(std::string& target);             // the argument as it stands
OptionAction option_append(std::vector<std::string>& target);   // each time it is given
OptionAction option_int(int& target, int low, int high, std::string refusal);

// A whole number from `low` to `high` written in decimal digits only, into `value`.
bool options_int(const std::string& text, int low, int high, int& value);
// The same for unsigned numbers up to `high`, in `base` (0: C's rule, 0x for hex).
bool options_unsigned(const std::string& text, unsigned long high, int base, unsigned long& value);

// The rows every front end shares, written once here.
// --threads N: how many workers the renderer draws each frame with, 1 to THREADS_MAX (1: on
// the program's own thread alone); `threads` stays 0 when it is not given (the renderer then
// uses up to one per core, at most THREADS_MAX, as many as measure fastest). THREADS_MAX is the
// renderer's WORKERS_MAX (render/workers.h), which the start path checks when it hands the
// count over.
constexpr uint32_t THREADS_MAX = 16;
Option threads_option(uint32_t& threads);
// (--import-option is ModelImport::option(), model_import.h.)

// What --version prints: "PROGRAM VERSION" and what else the version says, each line ended.
std::string version_text(const char* program);

struct OptionTable {
    // How the arguments that are no option are read.
    enum class Arguments {
        mixed,       // options and arguments in any order (a tool's files)
        trailing,    // the first argument that is no option, and all after it, are the
                     // program's (a front end's PROGRAM ARGUMENTS)
    };

    const char* program;          // "glintorb-headless": what its messages start with, and --version names
    std::string usage;            // what --help prints before the options: the usage lines, a description
    std::vector<Option> options;  // its rows; --help and --version follow them
    std::string epilogue;         // what --help prints after the options ("Exit status: ...")
    Arguments arguments = Arguments::mixed;
    // Options that begin with this belong to another parser (a benchmark's "--benchmark_"):
    // they are answered among the arguments, in order, as they stand. Empty: none.
    std::string passed_on = "";

    // Reads argv[1] onwards. --help or --version anywhere before "--" prints its text to
    // standard output and ends the process with status 0, nothing else done. Otherwise every
    // option's action runs in the order given (an option's argument is the next argument, or
    // "--name=ARGUMENT"); an unknown option, a missing argument or a refused one is a usage
    // error. Answers the arguments that are no option, in order, without the "--" that ends
    // the options.
    std::vector<std::string> parse(int argc, char** argv) const;

    // The --help text: usage, the options one to a line or more, the epilogue.
    std::string help() const;

    // "PROGRAM: why" and the --help text on standard error; the process ends with status 2.
    [[noreturn]] void usage_error(const std::string& why) const;

    // "PROGRAM: why" on standard error; the status to end with, 1.
    int failed(const std::string& why) const;

private:
    bool is_passed_on(const std::string& arg) const;
};
