// What the text screen says is awaited, and what a click on it types; letters by their caps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/common/console_prompt.h"
#include "frontends/common/set1_keys.h"

namespace {

// A text screen holding `rows` from the top, the cursor at the start of the row after them.
TextScreen screen_of(const std::vector<std::string>& rows) {
    TextScreen screen;
    for (size_t row = 0; row < rows.size(); row++) {
        for (size_t column = 0; column < rows[row].size(); column++) {
            screen.cells[(row * VIDEO_TEXT_COLUMNS + column) * 2] = uint8_t(rows[row][column]);
        }
    }
    screen.cursor_row = int(rows.size());
    return screen;
}

const std::vector<std::string> MENU = {"Select mode:",    "1. Standard VGA", "2. VESA 640x400",
                                       "3. VESA 640x480            ", "4. VESA 800x600", "5. VESA 1024x768"};

TEST(ConsolePrompt, TheMenuWaitsForADigitAClickOnItsLineTypes) {
    TextScreen menu = screen_of(MENU);
    ASSERT_EQ(console_wait_of(menu, true), ConsoleWait::mode);
    EXPECT_EQ(console_wait_prompt(ConsoleWait::mode), "choose a mode: 1\u20135 or click");
    for (int mode = 1; mode <= 5; mode++) {
        Set1Key key = console_click_key(menu, ConsoleWait::mode, mode);
        EXPECT_EQ(key.code, 0x02 + mode - 1) << "the digit key of mode " << mode;
        EXPECT_FALSE(key.extended);
    }
    for (int row : {0, 6, 24, -1, 40}) EXPECT_EQ(console_click_key(menu, ConsoleWait::mode, row).code, 0x1C) << row;
    EXPECT_EQ(console_wait_of(menu, false), ConsoleWait::none) << "the program is busy, not waiting";
    EXPECT_EQ(console_click_key(menu, ConsoleWait::none, 3).code, 0);
    EXPECT_EQ(console_wait_prompt(ConsoleWait::none), "");
}

// Once text follows the menu (the instructions' "press a key" wait), any click is Enter,
// even on a menu line still on the screen.
TEST(ConsolePrompt, AnyOtherWaitTakesEnter) {
    std::vector<std::string> rows = MENU;
    rows.insert(rows.end(), {"", "To abort, hit ESC."});
    TextScreen later = screen_of(rows);
    ASSERT_EQ(console_wait_of(later, true), ConsoleWait::key);
    EXPECT_EQ(console_click_key(later, ConsoleWait::key, 3).code, 0x1C);
    EXPECT_EQ(console_wait_prompt(ConsoleWait::key), "press a key or click");

    TextScreen cursor_mid_row = screen_of(MENU);
    cursor_mid_row.cursor_column = 5;
    EXPECT_EQ(console_wait_of(cursor_mid_row, true), ConsoleWait::key);
    std::vector<std::string> broken = MENU;
    broken[4] = "4) VESA 800x600";
    EXPECT_EQ(console_wait_of(screen_of(broken), true), ConsoleWait::key);
    EXPECT_EQ(console_wait_of(screen_of({"Select mode:"}), true), ConsoleWait::key) << "too near the top";
}

TEST(KeyLabels, LettersGoByTheirCapOtherKeysByPosition) {
    const Set1Key w_place = set1_key_of_dom("KeyW"), z_place = set1_key_of_dom("KeyZ");
    const Set1Key v_place = set1_key_of_dom("KeyV"), space = set1_key_of_dom("Space");
    struct Case {
        Set1Key position;
        uint32_t label;
        uint8_t code;
        bool extended;
    };
    const Case cases[] = {
        {z_place, 'w', 0x11, false},               // AZERTY: the cap W sits where Z is
        {w_place, 'z', 0x2C, false},               // ...and Z where W is: not the program's W
        {w_place, 'W', 0x11, false},               // with Shift
        {v_place, 'v', 0x2F, false},
        {w_place, 0x446, 0x11, false},             // a Cyrillic letter: by position
        {space, ' ', 0x39, false},
        {set1_key_of_dom("ArrowLeft"), 0x40000050, 0x4B, true},   // SDL's key code of Left
        {set1_key_of_dom("Digit3"), '"', 0x04, false},            // AZERTY's unshifted 3
        {set1_key_of_dom("Escape"), 27, 0x01, false},
    };
    for (const Case& c : cases) {
        Set1Key key = set1_key_by_label(c.position, c.label);
        EXPECT_EQ(key.code, c.code) << "label " << c.label;
        EXPECT_EQ(key.extended, c.extended) << "label " << c.label;
    }
}

}  // namespace
