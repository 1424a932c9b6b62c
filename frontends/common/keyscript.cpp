// Parsing of the headless runner's key scripts.
#include "frontends/common/keyscript.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {
// Turns the text of a key script into a list of key events. The parser cuts the script at commas
// and each item at its first colon, reads the numbers with the strict decimal reader and looks
// names up in the table below. Events are appended in script order, and the first bad item ends
// the parse, leaving those before it in the list.
struct NamedKey {
    const char* name;
    uint8_t scan;
};
constexpr NamedKey NAMED_KEYS[] = {
    {"esc", 0x01}, {"w", 0x11}, {"v", 0x2F}, {"space", 0x39},
    {"up", 0x48}, {"left", 0x4B}, {"right", 0x4D}, {"down", 0x50},
};

// Reads a whole unsigned decimal number no larger than `limit`.
bool read_number(const std::string& text, unsigned long limit, uint32_t& value) {
    // The digits-only test comes first because strtoul would accept leading spaces and a sign, and
    // would turn "-1" into a huge value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
    if (errno != 0 || n > limit) return false;
    value = uint32_t(n);
    return true;
}
}  // namespace

uint8_t keyscript_scan_code(const std::string& name) {
    for (const NamedKey& key : NAMED_KEYS) {
        if (name == key.name) return key.scan;
    }
    return 0;
}

bool keyscript_parse(const std::string& script, std::vector<KeyEvent>& events, std::string* error) {
    std::stringstream items(script);
    std::string item;
    while (std::getline(items, item, ',')) {
        auto fail = [&](const char* why) {
            if (error) *error = "bad key event '" + item + "': " + why;
            return false;
        };
        size_t colon = item.find(':');
        if (colon == std::string::npos) return fail("expected WHEN:ACTION");
        std::string when = item.substr(0, colon);
        std::string action = item.substr(colon + 1);
        KeyEvent event;
        size_t plus = when.find('+');
        if (plus == std::string::npos) {
            if (!read_number(when, 0xFFFFFFFFul, event.frame)) return fail("WHEN must be K or K+Nms");
        } else {
            std::string delay = when.substr(plus + 1);
            // The size test must come first: it keeps size() - 2 from wrapping and demands at
            // least one digit before "ms". "3+250ms" gives frame 3 and delay_ms 250; the delay may
            // be at most 3600000 ms, one hour.
            if (delay.size() < 3 || delay.compare(delay.size() - 2, 2, "ms") != 0 ||
                !read_number(when.substr(0, plus), 0xFFFFFFFFul, event.frame) ||
                !read_number(delay.substr(0, delay.size() - 2), 3600000ul, event.delay_ms)) {
                return fail("WHEN must be K or K+Nms");
            }
            event.timed = true;
        }
        if (action.size() < 2 || (action[0] != '+' && action[0] != '-')) {
            return fail("ACTION must be +NAME or -NAME");
        }
        std::string name = action.substr(1);
        uint8_t scan = 0;
        // A raw byte needs exactly two hex digits, so "0x1" falls through to the name lookup and
        // fails there. A release sets the top bit: "-0x48" gives 0xC8.
        if (name.size() == 4 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
            name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
            scan = uint8_t(std::strtoul(name.c_str() + 2, nullptr, 16));
            if (action[0] == '-') scan |= 0x80;
        } else {
            scan = keyscript_scan_code(name);
            // Zero can mean unknown because no key in the table has scan code 0.
            if (scan == 0) return fail("unknown key name");
            if (action[0] == '-') scan |= 0x80;
        }
        event.scan = scan;
        events.push_back(event);
    }
    if (events.empty() && !script.empty() && error) *error = "empty key script";
    return !events.empty() || script.empty();
}
