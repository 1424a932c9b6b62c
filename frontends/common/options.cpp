// Help text from an option table.
#include "frontends/common/options.h"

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
