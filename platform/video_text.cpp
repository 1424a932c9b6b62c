// The adapter's text side: text memory at 0xB8000, the BIOS teletype and cursor, and the text
// screen a monitor reads.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/video.h"
#include "platform/video_internal.h"

namespace {

// The adapter, under the short name its registers are written with here.
VideoAdapter& adapter = video_adapter;

// Text memory cell (column, row) of page 0. Lock held.
uint8_t* text_cell(int column, int row) {
    return &adapter.text[(size_t(row) * VIDEO_TEXT_COLUMNS + size_t(column)) * 2];
}

// Moves page 0 up one row and blanks the bottom row. Lock held.
void text_scroll_up() {
    size_t row_bytes = size_t(VIDEO_TEXT_COLUMNS) * 2;
    std::memmove(text_cell(0, 0), text_cell(0, 1), row_bytes * (VIDEO_TEXT_ROWS - 1));
    uint8_t* last = text_cell(0, VIDEO_TEXT_ROWS - 1);
    for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) {
        last[column * 2] = ' ';
        last[column * 2 + 1] = VIDEO_TEXT_ATTRIBUTE;
    }
}

void text_line_feed() {
    if (adapter.cursor_row < VIDEO_TEXT_ROWS - 1) {
        adapter.cursor_row++;
    } else {
        text_scroll_up();
    }
}

// One byte of teletype output on page 0, whatever the mode (in a graphics mode no monitor
// shows text memory, and the next mode set clears it). Lock held.
//   0x07 bell: nothing to see (the PC's speaker is not emulated).
//   0x08 backspace: one column left, none at column 0; the character stays.
//   0x09 tab: blanks up to the next column that is a multiple of 8, as DOS's console device
//        expands it.
//   0x0A line feed: one row down; at the bottom row the page scrolls up one row and the new
//        bottom row is blank (spaces, attribute 0x07). The column stays.
//   0x0D carriage return: column 0.
//   anything else: the character with attribute 0x07 at the cursor, then one column right;
//        past column 79 the cursor goes to column 0 of the next row (scrolling at the bottom).
void text_teletype(uint8_t c) {
    switch (c) {
        case 0x07: return;
        case 0x08:
            if (adapter.cursor_column > 0) adapter.cursor_column--;
            return;
        case 0x09:
            do text_teletype(' ');
            while (adapter.cursor_column % 8 != 0);
            return;
        case 0x0A: text_line_feed(); return;
        case 0x0D: adapter.cursor_column = 0; return;
        default: break;
    }
    uint8_t* cell = text_cell(adapter.cursor_column, adapter.cursor_row);
    cell[0] = c;
    cell[1] = VIDEO_TEXT_ATTRIBUTE;
    if (++adapter.cursor_column == VIDEO_TEXT_COLUMNS) {
        adapter.cursor_column = 0;
        text_line_feed();
    }
}

}  // namespace

// INT 0x10, AH = 0x02: set cursor position.
//   In:  BH = page (only page 0 is shown and kept), DH = row 0..24, DL = column 0..79.
//   Out: nothing. A position off the screen or another page is ignored.
void video_bios_set_cursor(_go32_dpmi_registers& regs) {
    int row = regs.dx >> 8, column = regs.dx & 0xFF;
    if ((regs.bx >> 8) != 0 || row >= VIDEO_TEXT_ROWS || column >= VIDEO_TEXT_COLUMNS) return;
    adapter.cursor_row = row;
    adapter.cursor_column = column;
}

// INT 0x10, AH = 0x03: get cursor position and shape.
//   In:  BH = page.
//   Out: DH = row, DL = column (page 0's for every page), CX = 0x0607, the shape in CGA
//        terms that the adapter draws as rows 13-14 of the 16-row character box.
void video_bios_get_cursor(_go32_dpmi_registers& regs) {
    regs.dx = uint16_t(adapter.cursor_row << 8 | adapter.cursor_column);
    regs.cx = 0x0607;
}

// INT 0x10, AH = 0x0E: teletype output.
//   In:  AL = character, BH = page (ignored: page 0), BL = colour in graphics modes (ignored:
//        the text is kept in text memory).
//   Out: nothing. Effects: as text_teletype.
void video_bios_teletype(_go32_dpmi_registers& regs) { text_teletype(uint8_t(regs.ax & 0xFF)); }

void video_text_write(uint32_t offset, const uint8_t* source, size_t length) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    if (offset >= VIDEO_TEXT_MEMORY_SIZE) return;
    std::memcpy(adapter.text.data() + offset, source, std::min<size_t>(length, VIDEO_TEXT_MEMORY_SIZE - offset));
}

void video_text_read(uint32_t offset, uint8_t* dest, size_t length) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    size_t n = offset < VIDEO_TEXT_MEMORY_SIZE ? std::min<size_t>(length, VIDEO_TEXT_MEMORY_SIZE - offset) : 0;
    if (n) std::memcpy(dest, adapter.text.data() + offset, n);
    if (n < length) std::memset(dest + n, 0, length - n);
}

void video_teletype(const char* text, size_t length) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    for (size_t i = 0; i < length; i++) text_teletype(uint8_t(text[i]));
}

bool video_text_screen(TextScreen& out) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    if (adapter.graphics) return false;
    std::memcpy(out.cells, adapter.text.data(), sizeof out.cells);
    out.cursor_column = adapter.cursor_column;
    out.cursor_row = adapter.cursor_row;
    return true;
}
