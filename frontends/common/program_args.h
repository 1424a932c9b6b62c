// The program's command line as a front end hands it over: the program's own name, then
// exactly the program arguments, as main receives them.
#pragma once

#include <string>
#include <vector>

class ProgramArguments {
public:
    explicit ProgramArguments(std::vector<std::string> arguments);
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    int argc() const { return int(argv_.size()) - 1; }
    // A null-terminated array; its strings live as long as this object.
    char** argv() { return argv_.data(); }
    // The first program argument (the model), or null when there is none.
    const char* first() const { return strings_.size() > 1 ? strings_[1].c_str() : nullptr; }
    // Puts another model in the first program argument's place (the model import hand-off).
    void set_first(const std::string& model);
    // Program argument `position` (1: the model, 2: dth, ...) as `text`; appended when it is
    // the next one.
    void set(size_t position, const std::string& text);

private:
    void point();

    std::vector<std::string> strings_;   // "glintorb", then the arguments
    std::vector<char*> argv_;
};

// The model's name as the program will open it from another folder: ".plg" added to a name
// without any "." (the program's own rule, applied before the folders add dots of their own),
// then made absolute against `current_folder`.
std::string launch_absolute_model(const std::string& path, const std::string& current_folder);
