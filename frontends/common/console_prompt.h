// What the program waits for at its console, read off the text screen as a person reads it,
// and the key that pointing at the screen types: a click or a tap on a line of the mode menu
// types the mode's digit, one anywhere else at a wait types Enter. For the window and the page.
#pragma once

#include <string>

#include "frontends/common/set1_keys.h"
#include "platform/video.h"

enum class ConsoleWait {
    none,   // the program is busy, or drawing: nothing to answer
    mode,   // the mode menu waits for its digit
    key,    // any other wait for a key ("press a key")
};

// The menu's first row as the program prints it; the five mode rows follow it, "1. " to "5. ".
constexpr char CONSOLE_MENU_TITLE[] = "Select mode:";
constexpr int CONSOLE_MENU_MODES = 5;

// The wait now: `key_awaited` from the console (console_key_awaited), `screen` the text screen
// as it stands. The menu waits while the six menu rows stand right above the cursor.
ConsoleWait console_wait_of(const TextScreen& screen, bool key_awaited);

// The key a click on text row `row` types at `wait`: the digit of the mode row clicked while
// the menu waits, Enter otherwise; none (code 0) while nothing waits.
Set1Key console_click_key(const TextScreen& screen, ConsoleWait wait, int row);

// What the window's title and the page's status line say is awaited: "choose a mode: 1–5 or
// click", "press a key or click", or empty.
std::string console_wait_prompt(ConsoleWait wait);
