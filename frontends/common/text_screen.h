// The 80 x 25 text screen as a monitor shows it: each cell of text memory drawn as a 9 x 16
// character box with the console font, 720 x 400 pixels in the 16 colours of text mode. Plain
// arithmetic, no display library: the window and the web page both show its pictures.
#pragma once

#include <cstdint>

#include "frontends/common/psf_font.h"
#include "platform/video.h"

constexpr int TEXT_CELL_WIDTH = 9;
constexpr int TEXT_CELL_HEIGHT = 16;
constexpr int TEXT_SCREEN_WIDTH = VIDEO_TEXT_COLUMNS * TEXT_CELL_WIDTH;    // 720
constexpr int TEXT_SCREEN_HEIGHT = VIDEO_TEXT_ROWS * TEXT_CELL_HEIGHT;     // 400
constexpr int TEXT_CURSOR_BLINK_MS = 267;   // the cursor shows and hides 16 frames at a time

// The picture of `screen`: width 720, height 400, pixels 0..15 (attribute colours), and the
// 16 colours of text mode in `dac` (6-bit values as the DAC holds them; the rest black). The
// character's low nibble of the attribute is the foreground, bits 4-6 the background; a
// character of the line-drawing range 0xC0..0xDF continues into the ninth column, the others
// leave it background. With `cursor_shown` the cursor's cell has its underline
// (rows 13 and 14, all nine columns)
// in the foreground colour. Glyph rows beyond the font's height are background.
void text_screen_picture(const TextScreen& screen, bool cursor_shown, const ConsoleFont& font, VisibleScreen& out);

// Whether the blinking cursor is lit `elapsed_ms` after the text screen appeared.
bool text_cursor_lit(uint64_t elapsed_ms);

// A monitor's view of the text screen: it redraws the picture only when text memory, the
// cursor's place or its blink changed since it last drew.
class TextScreenView {
public:
    // Takes the adapter's text screen `elapsed_ms` after text mode appeared and draws it into
    // `out` when it changed, or with `always`; the cursor shows only while `cursor_allowed`.
    // Answers whether it drew (false outside text mode, where `out` is left alone).
    bool refresh(uint64_t elapsed_ms, bool cursor_allowed, bool always, const ConsoleFont& font,
                 VisibleScreen& out);

private:
    TextScreen last_;
    bool lit_ = false;
};
