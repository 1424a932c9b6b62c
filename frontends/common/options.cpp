// Help text from an option table.
#include "frontends/common/options.h"

#include <cstdio>
#include <cstdlib>

#include "frontends/common/program_args.h"

namespace {
constexpr size_t HELP_COLUMN = 25;
}

std::string options_text(const std::vector<OptionDoc>& options) {
    std::string text;
    for (const OptionDoc& option : options) {
        std::string head = std::string("  ") + option.name;
        if (*option.value) head += std::string(" ") + option.value;
        text += head;
        std::string help = option.help;
        size_t start = 0;
        bool first = true;
        for (;;) {
            size_t end = help.find('\n', start);
            std::string line = help.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (first && head.size() + 1 > HELP_COLUMN) text += "\n";
            size_t at = first && head.size() + 1 <= HELP_COLUMN ? head.size() : 0;
            text += std::string(HELP_COLUMN - at, ' ') + line + "\n";
            first = false;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return text;
}

const OptionDoc* options_find(const std::vector<OptionDoc>& options, const std::string& name) {
    for (const OptionDoc& option : options) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

bool options_int(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

bool options_signed(const std::string& text, int low, int high, int& value) {
    bool negative = !text.empty() && text[0] == '-';
    if (!options_int(negative ? text.substr(1) : text, 0, 999999999, value)) return false;
    if (negative) value = -value;
    return value >= low && value <= high;
}

std::vector<std::string> ToolCommandLine::parse(
    int argc, char** argv, const std::vector<OptionDoc>& options,
    const std::function<void(const std::string& option, const std::string& value)>& take) const {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        const OptionDoc* option = options_find(options, arg);
        if (option == nullptr) {
            if (arg.size() > 1 && arg[0] == '-') usage_error("unknown option " + arg);
            positional.push_back(arg);
        } else if (arg == "--help") {
            std::fputs(usage.c_str(), stdout);
            std::exit(0);
        } else if (arg == "--version") {
            print_version(program);
            std::exit(0);
        } else if (*option->value == '\0') {
            take(arg, "");
        } else {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            take(arg, argv[++i]);
        }
    }
    return positional;
}

void ToolCommandLine::usage_error(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), usage.c_str());
    std::exit(2);
}

int ToolCommandLine::failed(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return 1;
}
