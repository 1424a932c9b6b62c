// The program's command line (program_args.h).
#include "frontends/common/program_args.h"

#include <filesystem>

// Keeps a command line as owned strings and, beside them, as the pointer array a main function
// takes. The pointers lead into the strings' own buffers, so a change to the strings ends by
// rebuilding the array.
ProgramArguments::ProgramArguments(std::vector<std::string> arguments) {
    strings_.push_back("glintorb");
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    point();
}

void ProgramArguments::set_first(const std::string& model) {
    if (strings_.size() < 2) return;
    strings_[1] = model;
    point();
}

void ProgramArguments::set(size_t position, const std::string& text) {
    // A position beyond the next free one changes nothing.
    if (position < strings_.size()) {
        strings_[position] = text;
    } else if (position == strings_.size()) {
        strings_.push_back(text);
    }
    point();
}

void ProgramArguments::point() {
    argv_.clear();
    for (std::string& s : strings_) argv_.push_back(s.data());
    // argc leaves this closing null out of its count.
    argv_.push_back(nullptr);
}

std::string launch_absolute_model(const std::string& path, const std::string& current_folder) {
    std::string name = path;
    if (name.find('.') == std::string::npos) name += ".plg";
    std::filesystem::path p(name);
    if (p.is_absolute()) return name;
    return (std::filesystem::path(current_folder) / p).string();
}
