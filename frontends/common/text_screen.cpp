// Text memory to pixels: character boxes, attributes and the cursor.
#include "frontends/common/text_screen.h"

#include <algorithm>
#include <cstring>

namespace {

// The 16 text colours as the adapter's attribute controller and DAC show them after a mode
// set to 3: black, blue, green, cyan, red, magenta, brown, light grey, then their bright forms.
constexpr uint8_t TEXT_COLOURS[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x2A}, {0x00, 0x2A, 0x00}, {0x00, 0x2A, 0x2A},
    {0x2A, 0x00, 0x00}, {0x2A, 0x00, 0x2A}, {0x2A, 0x15, 0x00}, {0x2A, 0x2A, 0x2A},
    {0x15, 0x15, 0x15}, {0x15, 0x15, 0x3F}, {0x15, 0x3F, 0x15}, {0x15, 0x3F, 0x3F},
    {0x3F, 0x15, 0x15}, {0x3F, 0x15, 0x3F}, {0x3F, 0x3F, 0x15}, {0x3F, 0x3F, 0x3F},
};
constexpr int CURSOR_FIRST_ROW = 13;   // the cursor: rows 13 and 14 of the box (CGA shape 0x0607)
constexpr int CURSOR_LAST_ROW = 14;
constexpr uint8_t LINE_DRAWING_FIRST = 0xC0;
constexpr uint8_t LINE_DRAWING_LAST = 0xDF;

}  // namespace

// Paints the picture cell by cell, storing colour numbers rather than colours; dac tells what they
// look like.
void text_screen_picture(const TextScreen& screen, bool cursor_shown, const ConsoleFont& font, VisibleScreen& out) {
    out.width = TEXT_SCREEN_WIDTH;
    out.height = TEXT_SCREEN_HEIGHT;
    out.pixels.assign(size_t(TEXT_SCREEN_WIDTH) * TEXT_SCREEN_HEIGHT, 0);
    // The whole palette is cleared first because the copy fills only the first 16 entries.
    std::memset(out.dac, 0, sizeof out.dac);
    std::memcpy(out.dac, TEXT_COLOURS, sizeof TEXT_COLOURS);
    // A font taller than the box is cut off at 16 rows, and a shorter one leaves the rest as
    // background.
    int glyph_rows = std::min(font.height, TEXT_CELL_HEIGHT);
    for (int row = 0; row < VIDEO_TEXT_ROWS; row++) {
        for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) {
            // A cell is two bytes, character then attribute: row 1, column 2 starts at (80 + 2) *
            // 2 = 164.
            const uint8_t* cell = &screen.cells[(row * VIDEO_TEXT_COLUMNS + column) * 2];
            uint8_t character = cell[0], attribute = cell[1];
            // Attribute 0x1F gives foreground 15 on background 1. Bit 7 is masked off and changes
            // nothing.
            uint8_t foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
            bool ninth = character >= LINE_DRAWING_FIRST && character <= LINE_DRAWING_LAST;
            bool cursor_here = cursor_shown && row == screen.cursor_row && column == screen.cursor_column;
            for (int y = 0; y < TEXT_CELL_HEIGHT; y++) {
                uint8_t bits = y < glyph_rows ? font.glyphs[character][y] : 0;
                bool cursor_row = cursor_here && y >= CURSOR_FIRST_ROW && y <= CURSOR_LAST_ROW;
                if (cursor_row) bits = 0xFF;
                uint8_t* line = &out.pixels[size_t(row * TEXT_CELL_HEIGHT + y) * TEXT_SCREEN_WIDTH +
                                            size_t(column * TEXT_CELL_WIDTH)];
                for (int x = 0; x < 8; x++) line[x] = (bits & (0x80 >> x)) ? foreground : background;
                // Bit 0 is the eighth pixel, which the ninth column repeats.
                bool ninth_lit = (ninth || cursor_row) && (bits & 0x01);
                line[8] = ninth_lit ? foreground : background;
            }
        }
    }
}

// Lit from 0 to 266 ms, dark from 267 to 533, lit again from 534.
bool text_cursor_lit(uint64_t elapsed_ms) { return (elapsed_ms / TEXT_CURSOR_BLINK_MS) % 2 == 0; }

bool TextScreenView::refresh(uint64_t elapsed_ms, bool cursor_allowed, bool always, const ConsoleFont& font,
                             VisibleScreen& out) {
    TextScreen text;
    if (!video_text_screen(text)) return false;
    bool lit = text_cursor_lit(elapsed_ms);
    // cursor_allowed and font are not compared, so a change to either alone is drawn only when the
    // caller passes always.
    bool same = lit == lit_ && text.cursor_column == last_.cursor_column && text.cursor_row == last_.cursor_row &&
                std::memcmp(text.cells, last_.cells, sizeof text.cells) == 0;
    if (same && !always) return false;
    last_ = text;
    lit_ = lit;
    text_screen_picture(last_, lit && cursor_allowed, font, out);
    return true;
}
