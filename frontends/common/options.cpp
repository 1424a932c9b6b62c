// The table-driven command line (options.h): --help and --version, the parse, the usage errors.
#include "frontends/common/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "glintorb_version.h"

namespace {

// The column every option's help starts in; a longer head puts its help on the next line.
constexpr size_t HELP_COLUMN = 25;

// These two rows carry no action: parse looks for their exact spelling in its first pass, and
// help() prints them after the table's own rows. So "--help=x" is not a request for help.
const Option HELP_OPTION = {{"--help"}, "", "show this text and end", {}};
const Option VERSION_OPTION = {{"--version"}, "", "show the version and end", {}};

bool is_help(const std::string& arg) { return arg == HELP_OPTION.names[0]; }
bool is_version(const std::string& arg) { return arg == VERSION_OPTION.names[0]; }

// The row one of whose names is `name`, or nullptr.
const Option* find(const std::vector<Option>& options, const std::string& name) {
    // When two rows share a name, the earlier one wins. The answer points into `options`, so it
    // holds only while that vector is unchanged.
    for (const Option& option : options) {
        for (const std::string& n : option.names) {
            if (n == name) return &option;
        }
    }
    return nullptr;
}

// An argument that reads as an option: a dash and something after it.
bool looks_like_option(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// "--name=ARGUMENT" split into its name and argument; false for any other argument.
bool split_joined(const std::string& arg, std::string& name, std::string& argument) {
    if (arg.compare(0, 2, "--") != 0) return false;
    // The first '=' splits, so the argument may hold more of them: "--shot=3:a=b" gives "--shot"
    // and "3:a=b". "--name=" also counts as joined, with an empty argument.
    size_t eq = arg.find('=');
    if (eq == std::string::npos) return false;
    name = arg.substr(0, eq);
    argument = arg.substr(eq + 1);
    return true;
}

// Puts the names and argument in a head, then pads each help line to HELP_COLUMN. "  --mode N" is
// 10 characters, so 15 spaces follow; a head of 23 is the longest that still shares its line with
// the help.
std::string option_lines(const Option& option) {
    std::string head = "  ";
    for (size_t n = 0; n < option.names.size(); n++) head += (n ? ", " : "") + option.names[n];
    if (!option.argument.empty()) head += " " + option.argument;
    std::string text = head;
    size_t start = 0;
    bool first = true;
    for (;;) {
        size_t end = option.help.find('\n', start);
        std::string line = option.help.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // At least two spaces between the head and its help, so that the two read apart.
        if (first && head.size() + 2 > HELP_COLUMN) text += "\n";
        size_t at = first && head.size() + 2 <= HELP_COLUMN ? head.size() : 0;
        text += std::string(HELP_COLUMN - at, ' ') + line + "\n";
        first = false;
        // The last line has no '\n' after it, so the loop ends here, after printing. An empty help
        // still gives one line, which ends the head's.
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return text;
}

}  // namespace

OptionAction option_set(bool& target) {
    // This action and the ones below hold a reference to their target, so the variable must
    // outlive the table's last parse.
    return [&target](const std::string&) {
        target = true;
        return std::string();
    };
}

OptionAction option_text(std::string& target) {
    return [&target](const std::string& argument) {
        target = argument;
        return std::string();
    };
}

OptionAction option_append(std::vector<std::string>& target) {
    return [&target](const std::string& argument) {
        target.push_back(argument);
        return std::string();
    };
}

OptionAction option_int(int& target, int low, int high, std::string refusal) {
    return [&target, low, high, refusal](const std::string& argument) {
        return options_int(argument, low, high, target) ? std::string() : refusal;
    };
}

bool options_int(const std::string& text, int low, int high, int& value) {
    // At most nine digits are let through, leading zeros included, so the largest is 999999999 and
    // atoi cannot overflow an int. No sign passes, so a negative `low` admits nothing more than 0
    // does.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    int n = std::atoi(text.c_str());
    if (n < low || n > high) return false;
    value = n;
    return true;
}

bool options_unsigned(const std::string& text, unsigned long high, int base, unsigned long& value) {
    // strtoul alone would skip a leading space and take a sign, turning "-1" into a huge number.
    // Empty text would read as 0.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    char* end = nullptr;
    // strtoul sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    unsigned long n = std::strtoul(text.c_str(), &end, base);
    // `end` stops at the first character that is no digit in `base`, which refuses "12x". `value`
    // is written only when everything passed.
    if (errno != 0 || *end != '\0' || n > high) return false;
    value = n;
    return true;
}

Option threads_option(uint32_t& threads) {
    return {{"--threads"},
            "N",
            "draw each frame with N threads, 1 to 16 (default: up to one per\n"
            "core, at most 16, as many as measure fastest; 1 draws on the\n"
            "program's thread alone)",
            [&threads](const std::string& argument) {
                unsigned long n = 0;
                // The digit check also refuses what options_unsigned may let by, and the empty
                // argument, which passes it, is refused there. Zero is refused because `threads`
                // at 0 means the option was not given.
                if (argument.find_first_not_of("0123456789") != std::string::npos ||
                    !options_unsigned(argument, THREADS_MAX, 10, n) || n < 1) {
                    return std::string("--threads takes a whole number from 1 to 16");
                }
                threads = uint32_t(n);
                return std::string();
            }};
}

std::string version_text(const char* program) {
    return std::string(program) + " " + GLINTORB_VERSION + "\n" + GLINTORB_COPYRIGHT +
           "\nFree software under the MIT licence (LICENSE); there is NO WARRANTY.\n";
}

std::string OptionTable::help() const {
    std::string text = usage;
    for (const Option& option : options) text += option_lines(option);
    text += option_lines(HELP_OPTION);
    text += option_lines(VERSION_OPTION);
    return text + epilogue;
}

std::vector<std::string> OptionTable::parse(int argc, char** argv) const {
    // --help and --version first, wherever they stand before "--": an option's argument is
    // skipped as the parse below would take it, and a front end's program arguments are
    // looked through too.
    bool trailing = false;
    // This pass runs no action, so asking for help changes nothing even when other options come
    // first.
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--") break;
        if (is_help(arg)) {
            std::fputs(help().c_str(), stdout);
            std::exit(0);
        }
        if (is_version(arg)) {
            std::fputs(version_text(program).c_str(), stdout);
            std::exit(0);
        }
        if (trailing || is_passed_on(arg)) continue;
        const Option* option = find(options, arg);
        if (option != nullptr && !option->argument.empty()) {
            // The value is stepped over, so in "--name --help" the second word is the name and not
            // a request. "--name=x" matches no row as a whole and carries its own value, so
            // nothing is skipped for it.
            i++;
        } else if (option == nullptr && !looks_like_option(arg) && arguments == Arguments::trailing) {
            // From here on no values are skipped, since the words are the program's, but --help
            // and --version are still looked for.
            trailing = true;
        }
    }

    std::vector<std::string> rest;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--") {
            rest.insert(rest.end(), argv + i + 1, argv + argc);
            break;
        }
        // This comes before the split at '=', so "--benchmark_filter=x" is passed on whole.
        if (is_passed_on(arg)) {
            rest.push_back(arg);
            continue;
        }
        std::string name = arg, argument;
        bool joined = split_joined(arg, name, argument);
        const Option* option = find(options, name);
        if (option == nullptr) {
            // usage_error does not return, so what goes on below is a plain argument. A lone "-"
            // is one of these, while "-5" is refused as an unknown option.
            if (looks_like_option(arg)) usage_error("unknown option " + name);
            if (arguments == Arguments::trailing) {
                // Everything is taken as it stands, including a later "--" and words that match a
                // row.
                rest.insert(rest.end(), argv + i, argv + argc);
                break;
            }
            rest.push_back(arg);
            continue;
        }
        if (option->argument.empty()) {
            if (joined) usage_error(name + " takes no value");
        } else if (!joined) {
            if (i + 1 >= argc) usage_error(name + " needs a value (" + option->argument + ")");
            // The next word is the value whatever it looks like, even "--" or another option's
            // name. The first pass steps over it in the same way, and the two must stay in
            // agreement.
            argument = argv[++i];
        }
        // Calling an empty std::function would throw. The row's value has been consumed by now, so
        // it does not turn up among the arguments.
        if (!option->action) continue;
        std::string refusal = option->action(argument);
        if (!refusal.empty()) usage_error(refusal);
    }
    return rest;
}

void OptionTable::usage_error(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), help().c_str());
    std::exit(2);
}

bool OptionTable::is_passed_on(const std::string& arg) const {
    // An empty prefix would match every argument, so it is ruled out first. An argument shorter
    // than the prefix compares unequal.
    return !passed_on.empty() && arg.compare(0, passed_on.size(), passed_on) == 0;
}

int OptionTable::failed(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return 1;
}
