// Each program's options written once: the table its --help prints and its parser consults,
// and that its man page is held against.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct OptionDoc {
    const char* name;    // "--shot", "-s"
    const char* value;   // "K:FILE", or "" for an option without a value
    const char* help;    // one line, or several separated by '\n'
};

// "  --shot K:FILE          write the screen ..." for every option, the help from column 26
// and its further lines under it.
std::string options_text(const std::vector<OptionDoc>& options);

// The option named `name`, or nullptr.
const OptionDoc* options_find(const std::vector<OptionDoc>& options, const std::string& name);

// A whole number from `low` to `high` written in decimal digits only, into `value`.
bool options_int(const std::string& text, int low, int high, int& value);
// The same with an optional leading '-'.
bool options_signed(const std::string& text, int low, int high, int& value);

// A tool's command line (glintorb-turntable, glintorb-thumbnailer): a name and its usage text.
struct ToolCommandLine {
    const char* program;   // what its messages start with, and --version names
    std::string usage;     // what --help prints

    // Reads the arguments against `options`: --help and --version are answered (the process
    // ends with status 0), every other option of the table is given to `take` with the
    // argument after it, and the arguments that are no option come back in order. An unknown
    // option or a missing value is a usage error.
    std::vector<std::string> parse(int argc, char** argv, const std::vector<OptionDoc>& options,
                                   const std::function<void(const std::string& option, const std::string& value)>&
                                       take) const;

    // "PROGRAM: why" and the usage text on standard error; the process ends with status 2.
    [[noreturn]] void usage_error(const std::string& why) const;

    // "PROGRAM: why" on standard error; the status to end with, 1.
    int failed(const std::string& why) const;
};
