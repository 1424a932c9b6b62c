// What every front end does with its own command line before the program runs: --version,
// and the program's command line handed over as the program expects it.
#pragma once

#include <vector>

// The program sees its own name and then exactly the program arguments, argv[first] onwards,
// in a null-terminated array as main receives it.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv, int first);
    int argc() const { return int(argv_.size()) - 1; }
    char** argv() { return argv_.data(); }
    // The first program argument (the model), or null when there is none.
    const char* first() const { return argv_.size() > 2 ? argv_[1] : nullptr; }
    // Puts another model in the first program argument's place (the model import hand-off);
    // `model` must outlive the program.
    void set_first(char* model) {
        if (argv_.size() > 2) argv_[1] = model;
    }

private:
    std::vector<char*> argv_;
};

// Writes "PROGRAM VERSION" and a newline to standard output: the answer to --version.
void print_version(const char* program);
