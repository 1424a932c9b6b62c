// What every front end does with its own command line before the program runs: --version,
// and the program's command line handed over as the program expects it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/options.h"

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
    // Program argument `position` (1: the model, 2: dth, ...) as `text`, appended when it is
    // the next one; `text` must outlive the program.
    void set(size_t position, char* text) {
        if (position + 1 < argv_.size()) {
            argv_[position] = text;
        } else if (position + 1 == argv_.size()) {
            argv_.back() = text;
            argv_.push_back(nullptr);
        }
    }

private:
    std::vector<char*> argv_;
};

// Writes "PROGRAM VERSION", the copyright line of LICENSE and the licence to standard output:
// the answer to --version.
void print_version(const char* program);

// --threads N, every front end's: how many workers the renderer draws each frame with, 1 to
// THREADS_MAX (1: on the program's own thread alone). Without it the renderer uses one per
// core, at most THREADS_MAX. THREADS_MAX is the renderer's WORKERS_MAX (render/workers.h),
// which a front end checks when it hands the count over. THREADS_OPTION is its line in a
// front end's option table.
constexpr uint32_t THREADS_MAX = 16;
constexpr OptionDoc THREADS_OPTION = {"--threads", "N",
                                      "draw each frame with N threads, 1 to 16 (default: one per core,\n"
                                      "at most 16; 1 draws on the program's thread alone)"};
// When argv[i] is --threads: true, with i moved to its value and either `threads` set or
// `error` saying why the value is refused; otherwise false with nothing changed.
bool take_threads(int argc, char** argv, int& i, uint32_t& threads, std::string& error);
