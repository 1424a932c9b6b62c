// Running another program as a child process: its standard input from a string, its output
// and error collected, in a folder of its own, under a time limit. The tools run
// glintorb-headless this way, so a model that crashes or hangs the program costs only the
// child; the tests run the programs as a user would.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ChildResult {
    int status = -1;        // exit status, 128 + signal number, or -1 when the time ran out
    bool timed_out = false;
    std::string out;        // standard output
    std::string err;        // standard error
    bool cut = false;       // out or err reached CHILD_OUTPUT_KEPT, and the rest was read and dropped
};

// The most of each stream child_run keeps: a child writing without end cannot take all
// memory before its time runs out.
constexpr size_t CHILD_OUTPUT_KEPT = size_t(64) << 20;

// Runs `program` (a path) with `args` in folder `dir` (empty: this one), feeding `input` on
// standard input, with this process's environment and `environment` ("NAME=VALUE", each
// replacing NAME's value). Gives up after `timeout_ms`, killing the child.
ChildResult child_run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& dir, int timeout_ms,
                      const std::vector<std::string>& environment = {});
