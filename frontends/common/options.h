// Each program's options written once: the table its --help prints and its parser consults,
// and that its man page is held against.
#pragma once

#include <cstdio>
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
