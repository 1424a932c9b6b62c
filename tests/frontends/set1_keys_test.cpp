// The shared key table as the page reaches it: the browser's physical key names as the
// set-1 bytes the window sends for the same keys (the window's own tests check SDL's side).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frontends/common/set1_keys.h"

namespace {

std::vector<uint8_t> bytes_of(Set1Key key, bool pressed) {
    uint8_t bytes[2];
    int n = set1_bytes(key, pressed, bytes);
    return std::vector<uint8_t>(bytes, bytes + n);
}

TEST(PageKeys, BrowserNamesSendTheSetOneBytesOfTheirKeys) {
    struct Case {
        const char* dom;
        int sdl;   // SDL_SCANCODE_* of the same key
        std::vector<uint8_t> press, release;
    };
    const Case cases[] = {
        {"Escape", 41, {0x01}, {0x81}},
        {"KeyW", 26, {0x11}, {0x91}},
        {"KeyV", 25, {0x2F}, {0xAF}},
        {"Space", 44, {0x39}, {0xB9}},
        {"ArrowUp", 82, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"ArrowLeft", 80, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"ArrowRight", 79, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {"ArrowDown", 81, {0xE0, 0x50}, {0xE0, 0xD0}},
        {"Numpad4", 92, {0x4B}, {0xCB}},
        {"Digit1", 30, {0x02}, {0x82}},
        {"Digit5", 34, {0x06}, {0x86}},
        {"Enter", 40, {0x1C}, {0x9C}},
        {"NumpadEnter", 88, {0xE0, 0x1C}, {0xE0, 0x9C}},
        {"IntlBackslash", 100, {0x56}, {0xD6}},
        {"ControlRight", 228, {0xE0, 0x1D}, {0xE0, 0x9D}},
    };
    for (const Case& c : cases) {
        Set1Key key = set1_key_of_dom(c.dom);
        EXPECT_EQ(bytes_of(key, true), c.press) << c.dom;
        EXPECT_EQ(bytes_of(key, false), c.release) << c.dom;
        Set1Key twin = set1_key_of_sdl(c.sdl);
        EXPECT_EQ(twin.code, key.code) << c.dom;
        EXPECT_EQ(twin.extended, key.extended) << c.dom;
    }
    // Names the PC keyboard has no key for, and keys without a name of their own.
    for (const char* dom : {"", "Fn", "PrintScreen", "Pause", "keyw", "KeyW "}) {
        EXPECT_EQ(set1_key_of_dom(dom).code, 0) << '"' << dom << '"';
    }
}

// Every letter and digit the browser names is a key of its own.
TEST(PageKeys, LettersAndDigitsAreDistinctKeys) {
    std::set<int> seen;
    std::vector<std::string> names;
    for (char c = 'A'; c <= 'Z'; c++) names.push_back(std::string("Key") + c);
    for (char c = '0'; c <= '9'; c++) names.push_back(std::string("Digit") + c);
    for (const std::string& name : names) {
        Set1Key key = set1_key_of_dom(name);
        ASSERT_NE(key.code, 0) << name;
        EXPECT_FALSE(key.extended) << name;
        EXPECT_TRUE(seen.insert(key.code).second) << name;
    }
}

}  // namespace
