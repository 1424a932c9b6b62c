// A benchmark program's command line: its own table (frontends/common/options.h), with Google
// Benchmark's --benchmark_ options passed on to Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/common/options.h"

// Reads the command line by `command` (--help and --version answered there) and hands every
// --benchmark_ option to Google Benchmark. A file name, or an option neither knows, is a usage
// error.
inline void benchmark_options(OptionTable command, int argc, char** argv) {
    command.passed_on = "--benchmark_";
    static std::vector<std::string> passed;
    passed = command.parse(argc, argv);
    static std::vector<char*> args;
    args = {argv[0]};
    for (std::string& a : passed) {
        if (a.compare(0, command.passed_on.size(), command.passed_on) != 0) command.usage_error("takes no file names");
        args.push_back(a.data());
    }
    args.push_back(nullptr);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (count > 1) command.usage_error(std::string("unknown option ") + args[1]);
}
