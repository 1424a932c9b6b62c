// The program's command line and --version, shared by the front ends and tools.
#include "frontends/common/program_args.h"

#include <cstdio>

#include "glintorb_version.h"

namespace {
char PROGRAM_NAME[] = "glintorb";
}

ProgramArguments::ProgramArguments(int argc, char** argv, int first) {
    argv_.push_back(PROGRAM_NAME);
    for (int i = first; i < argc; i++) argv_.push_back(argv[i]);
    argv_.push_back(nullptr);
}

void print_version(const char* program) { std::printf("%s %s\n", program, GLINTORB_VERSION); }
