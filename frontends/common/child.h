// Running another program as a child process: its standard input from a string, its output
// and error collected, in a folder of its own, under a time limit. The tools run
// glintorb-headless this way, so a model that crashes or hangs the program costs only the
// child; the tests run the programs as a user would.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    int status = -1;        // exit status, 128 + signal number, or -1 when the time ran out
    bool timed_out = false;
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs `program` (a path) with `args` in folder `dir` (empty: this one), feeding `input` on
// standard input, with this process's environment and `environment` ("NAME=VALUE", each
// replacing NAME's value). Gives up after `timeout_ms`, killing the child.
ChildResult child_run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& dir, int timeout_ms,
                      const std::vector<std::string>& environment = {});
