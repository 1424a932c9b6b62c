// The program's command line and --version, shared by the front ends and tools.
#include "frontends/common/program_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glintorb_version.h"

namespace {
char PROGRAM_NAME[] = "glintorb";
}

ProgramArguments::ProgramArguments(int argc, char** argv, int first) {
    argv_.push_back(PROGRAM_NAME);
    for (int i = first; i < argc; i++) argv_.push_back(argv[i]);
    argv_.push_back(nullptr);
}

void print_version(const char* program) {
    std::printf("%s %s\n%s\nFree software under the MIT licence (LICENSE); there is NO WARRANTY.\n", program,
                GLINTORB_VERSION, GLINTORB_COPYRIGHT);
}

bool take_threads(int argc, char** argv, int& i, uint32_t& threads, std::string& error) {
    if (std::strcmp(argv[i], THREADS_OPTION.name) != 0) return false;
    const char* text = i + 1 < argc ? argv[++i] : nullptr;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = text != nullptr && *text >= '0' && *text <= '9' ? std::strtoul(text, &end, 10) : 0;
    if (text == nullptr || end == nullptr || errno != 0 || *end != '\0' || n < 1 || n > THREADS_MAX) {
        error = "--threads takes a whole number from 1 to 16";
        return true;
    }
    threads = uint32_t(n);
    return true;
}
