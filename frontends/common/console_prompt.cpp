// The console's waits as the text screen shows them, and what a click answers.
#include "frontends/common/console_prompt.h"

#include <string_view>

namespace {

constexpr Set1Key KEY_ENTER{0x1C, false};
constexpr uint8_t KEY_DIGIT_1 = 0x02;   // 2..5 follow it

// Whether text row `row` starts with `text`.
bool row_starts_with(const TextScreen& screen, int row, std::string_view text) {
    if (row < 0 || row >= VIDEO_TEXT_ROWS || text.size() > size_t(VIDEO_TEXT_COLUMNS)) return false;
    for (size_t i = 0; i < text.size(); i++) {
        if (char(screen.cells[(size_t(row) * VIDEO_TEXT_COLUMNS + i) * 2]) != text[i]) return false;
    }
    return true;
}

// The row of the menu's title, when the menu stands right above the cursor; else -1.
int menu_row(const TextScreen& screen) {
    int title = screen.cursor_row - (CONSOLE_MENU_MODES + 1);
    if (screen.cursor_column != 0 || !row_starts_with(screen, title, CONSOLE_MENU_TITLE)) return -1;
    for (int mode = 1; mode <= CONSOLE_MENU_MODES; mode++) {
        const char digit[] = {char('0' + mode), '.', ' ', '\0'};
        if (!row_starts_with(screen, title + mode, digit)) return -1;
    }
    return title;
}

}  // namespace

ConsoleWait console_wait_of(const TextScreen& screen, bool key_awaited) {
    if (!key_awaited) return ConsoleWait::none;
    return menu_row(screen) >= 0 ? ConsoleWait::mode : ConsoleWait::key;
}

Set1Key console_click_key(const TextScreen& screen, ConsoleWait wait, int row) {
    if (wait == ConsoleWait::none) return Set1Key{};
    int title = wait == ConsoleWait::mode ? menu_row(screen) : -1;
    int mode = row - title;
    if (title >= 0 && mode >= 1 && mode <= CONSOLE_MENU_MODES) return Set1Key{uint8_t(KEY_DIGIT_1 + mode - 1), false};
    return KEY_ENTER;
}

std::string console_wait_prompt(ConsoleWait wait) {
    switch (wait) {
    case ConsoleWait::mode: return "choose a mode: 1\u2013" + std::to_string(CONSOLE_MENU_MODES) + " or click";
    case ConsoleWait::key: return "press a key or click";
    case ConsoleWait::none: break;
    }
    return "";
}
