// The video adapter: an SVGA card with a VBE 1.2 BIOS, banked window A, CRTC display start
// and the VGA DAC. Register-level behaviour is documented above each handler.
#include "platform/video.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/memory.h"
#include "platform/surroundings.h"

namespace {

constexpr uint16_t VBE_SUCCESS = 0x004F;   // AL = 0x4F: supported, AH = 0: done
constexpr uint16_t VBE_FAILED = 0x014F;    // AL = 0x4F: supported, AH = 1: failed
constexpr uint16_t VBE_VERSION = 0x0102;
constexpr uint16_t VGA_TEXT_MODE = 0x03;
constexpr uint16_t VGA_GRAPHICS_MODE = 0x13;
constexpr uint16_t VBE_FIRST_MODE = 0x100;
constexpr size_t VBE_BLOCK_SIZE = 256;     // controller and mode information blocks

struct BuiltinMode {
    uint16_t mode;
    uint16_t width;
    uint16_t height;
};
constexpr BuiltinMode BUILTIN_MODES[] = {
    {0x100, 640, 400}, {0x101, 640, 480}, {0x103, 800, 600}, {0x105, 1024, 768},
};

// The whole adapter. Guarded by `lock`: the program thread writes it, a front end's monitor
// thread reads the picture.
struct VideoAdapter {
    std::mutex lock;
    VideoConfig config;
    uint16_t mode = VGA_TEXT_MODE;
    bool graphics = false;
    bool banked = false;            // a VBE mode: window A selects the 64 KB seen at 0xA0000
    int width = 0;
    int height = 0;
    uint16_t window_position = 0;   // granularity units
    uint16_t start_pixel = 0;
    uint16_t start_line = 0;
    std::vector<uint8_t> memory = std::vector<uint8_t>(VIDEO_MEMORY_SIZE);
    std::vector<uint8_t> text = std::vector<uint8_t>(VIDEO_TEXT_MEMORY_SIZE);
    int cursor_column = 0;          // the teletype's position on page 0
    int cursor_row = 0;
    uint8_t dac[768] = {};
    uint8_t dac_write_index = 0;
    uint8_t dac_read_index = 0;
    uint8_t dac_write_component = 0;   // 0 red, 1 green, 2 blue
    uint8_t dac_read_component = 0;
    uint8_t dac_state = 0;             // port 0x3C7 read: 0 after a write index, 3 after a read index
    bool logging = false;
    std::vector<VideoEvent> log;
};

VideoAdapter adapter;

// ---- The port map: the DAC, VGA style ------------------------------------------------------
// One entry per port the adapter answers, with what a read and a write of it do. The handlers
// run with adapter.lock held; any other port belongs to another device.

// 0x3C7 write: the read index (the entry port 0x3C9 reads next), from its red component.
void dac_read_index_out(uint8_t value) {
    adapter.dac_read_index = value;
    adapter.dac_read_component = 0;
    adapter.dac_state = 3;
}
// 0x3C7 read: the DAC state, 3 after a read index was set, 0 after a write index.
uint8_t dac_state_in() { return adapter.dac_state; }

// 0x3C8 write: the write index (the entry port 0x3C9 writes next), from its red component.
void dac_write_index_out(uint8_t value) {
    adapter.dac_write_index = value;
    adapter.dac_write_component = 0;
    adapter.dac_state = 0;
}
// 0x3C8 read: the write index.
uint8_t dac_write_index_in() { return adapter.dac_write_index; }

// 0x3C9 write: the next component of the write entry, red, green, blue; only the low six bits
// are kept. After blue the index moves to the next entry (255 wraps to 0).
void dac_data_out(uint8_t value) {
    adapter.dac[adapter.dac_write_index * 3 + adapter.dac_write_component] = value & 0x3F;
    if (++adapter.dac_write_component == 3) {
        adapter.dac_write_component = 0;
        adapter.dac_write_index++;
    }
}
// 0x3C9 read: the next component of the read entry, with the same auto-increment.
uint8_t dac_data_in() {
    const uint8_t value = adapter.dac[adapter.dac_read_index * 3 + adapter.dac_read_component];
    if (++adapter.dac_read_component == 3) {
        adapter.dac_read_component = 0;
        adapter.dac_read_index++;
    }
    return value;
}

struct PortHandler {
    uint16_t port;
    uint8_t (*read)();
    void (*write)(uint8_t value);
};
constexpr PortHandler PORT_MAP[] = {
    {0x3C7, dac_state_in, dac_read_index_out},         // DAC read index / state
    {0x3C8, dac_write_index_in, dac_write_index_out},  // DAC write index
    {0x3C9, dac_data_in, dac_data_out},                // DAC data, auto-incrementing
};

const PortHandler* port_handler(uint16_t port) {
    for (const PortHandler& handler : PORT_MAP) {
        if (handler.port == port) return &handler;
    }
    return nullptr;
}

void log_event(const VideoEvent& event) {
    if (adapter.logging && adapter.log.size() < VIDEO_LOG_MAX) adapter.log.push_back(event);
}

void put_word(uint8_t* block, size_t at, uint16_t value) {
    block[at] = uint8_t(value & 0xFF);
    block[at + 1] = uint8_t(value >> 8);
}

uint32_t linear(uint16_t segment, uint16_t offset) { return uint32_t(segment) * 16u + offset; }

bool mode_listed(uint16_t mode) {
    const std::vector<uint16_t>& list = adapter.config.vbe_modes;
    return std::find(list.begin(), list.end(), mode) != list.end();
}

// A listed mode's size: the configured sizes first, then the built-in table, else 320 x 200
// (the adapter treats a mode it knows nothing about like its one standard 256-colour mode).
void mode_size(uint16_t mode, uint16_t& width, uint16_t& height) {
    for (const VideoModeSize& m : adapter.config.mode_sizes) {
        if (m.mode == mode) {
            width = m.width;
            height = m.height;
            return;
        }
    }
    for (const BuiltinMode& m : BUILTIN_MODES) {
        if (m.mode == mode) {
            width = m.width;
            height = m.height;
            return;
        }
    }
    width = 320;
    height = 200;
}

// A mode change as the BIOS makes it: the CRTC takes the new geometry, the display start and
// window A go back to 0, and video memory is cleared unless the caller asked to keep it.
// The DAC keeps its contents: this BIOS loads no default palette. Lock held.
void enter_mode(uint16_t mode, bool graphics, bool banked, int width, int height, bool clear) {
    adapter.mode = mode;
    adapter.graphics = graphics;
    adapter.banked = banked;
    adapter.width = width;
    adapter.height = height;
    adapter.window_position = 0;
    adapter.start_pixel = 0;
    adapter.start_line = 0;
    if (clear) std::fill(adapter.memory.begin(), adapter.memory.end(), 0);
    // Text memory is part of video memory: a graphics mode clears it to zeros, the text mode
    // to blanks in the standard attribute.
    if (clear && graphics) std::fill(adapter.text.begin(), adapter.text.end(), 0);
    if (clear && !graphics) {
        for (size_t i = 0; i < adapter.text.size(); i += 2) {
            adapter.text[i] = ' ';
            adapter.text[i + 1] = VIDEO_TEXT_ATTRIBUTE;
        }
    }
    adapter.cursor_column = 0;
    adapter.cursor_row = 0;
}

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

// INT 0x10, AH = 0x02: set cursor position.
//   In:  BH = page (only page 0 is shown and kept), DH = row 0..24, DL = column 0..79.
//   Out: nothing. A position off the screen or another page is ignored.
void bios_set_cursor(_go32_dpmi_registers& regs) {
    int row = regs.dx >> 8, column = regs.dx & 0xFF;
    if ((regs.bx >> 8) != 0 || row >= VIDEO_TEXT_ROWS || column >= VIDEO_TEXT_COLUMNS) return;
    adapter.cursor_row = row;
    adapter.cursor_column = column;
}

// INT 0x10, AH = 0x03: get cursor position and shape.
//   In:  BH = page.
//   Out: DH = row, DL = column (page 0's for every page), CX = 0x0607, the shape in CGA
//        terms that the adapter draws as rows 13-14 of the 16-row character box.
void bios_get_cursor(_go32_dpmi_registers& regs) {
    regs.dx = uint16_t(adapter.cursor_row << 8 | adapter.cursor_column);
    regs.cx = 0x0607;
}

// INT 0x10, AH = 0x0E: teletype output.
//   In:  AL = character, BH = page (ignored: page 0), BL = colour in graphics modes (ignored:
//        the text is kept in text memory).
//   Out: nothing. Effects: as text_teletype.
void bios_teletype(_go32_dpmi_registers& regs) { text_teletype(uint8_t(regs.ax & 0xFF)); }

// Standard (below 0x100) modes: 3 is 80 x 25 colour text, 0x13 is 320 x 200 with 256 colours
// in one linear 64000-byte area at 0xA0000. Others are not offered. Lock held.
bool enter_standard_mode(uint16_t mode, bool clear) {
    if (mode == VGA_TEXT_MODE) {
        enter_mode(mode, false, false, 0, 0, clear);
        return true;
    }
    if (mode == VGA_GRAPHICS_MODE) {
        enter_mode(mode, true, false, 320, 200, clear);
        return true;
    }
    return false;
}

// INT 0x10, AH = 0x00: set video mode.
//   In:  AL bits 0-6 = mode (3: 80x25 text, 0x13: 320x200x256), AL bit 7 = keep video memory.
//   Out: nothing (AX unchanged). Other modes are ignored.
//   Effects: mode, geometry, display start 0, window A 0; video memory cleared.
bool bios_set_mode(_go32_dpmi_registers& regs) {
    uint8_t al = uint8_t(regs.ax & 0xFF);
    return enter_standard_mode(al & 0x7F, (al & 0x80) == 0);
}

// VBE 0x4F00: return controller information.
//   In:  ES:DI = a 256-byte block in conventional memory.
//   Out: AX = 0x004F. The block: "VESA" at 0, version (1.2) at 4, far pointer (offset, then
//        segment) to the OEM name at 6, capabilities at 10 (0), far pointer to the mode list
//        at 14, video memory in 64 KB blocks at 18; the rest 0.
//   Effects: writes the OEM name and the mode list (the configured modes, then 0xFFFF) into
//        the adapter's ROM at VIDEO_ROM_SEGMENT. They are written at each call, so a memory
//        reset between runs cannot leave the pointers dangling.
void vbe_controller_info(_go32_dpmi_registers& regs) {
    memory_write(linear(VIDEO_ROM_SEGMENT, VIDEO_ROM_OEM_OFFSET), VIDEO_OEM_NAME, sizeof VIDEO_OEM_NAME);
    size_t listed = std::min(adapter.config.vbe_modes.size(), VIDEO_ROM_LIST_MAX);
    std::vector<uint8_t> list((listed + 1) * 2);
    for (size_t i = 0; i < listed; i++) put_word(list.data(), i * 2, adapter.config.vbe_modes[i]);
    put_word(list.data(), listed * 2, 0xFFFF);
    memory_write(linear(VIDEO_ROM_SEGMENT, VIDEO_ROM_LIST_OFFSET), list.data(), list.size());

    uint8_t block[VBE_BLOCK_SIZE] = {'V', 'E', 'S', 'A'};
    put_word(block, 4, VBE_VERSION);
    put_word(block, 6, VIDEO_ROM_OEM_OFFSET);
    put_word(block, 8, VIDEO_ROM_SEGMENT);
    put_word(block, 14, VIDEO_ROM_LIST_OFFSET);
    put_word(block, 16, VIDEO_ROM_SEGMENT);
    put_word(block, 18, uint16_t(VIDEO_MEMORY_SIZE / VIDEO_WINDOW_SIZE));
    memory_write(linear(regs.es, regs.di), block, sizeof block);
    regs.ax = VBE_SUCCESS;
}

// VBE 0x4F01: return mode information.
//   In:  CX = mode, ES:DI = a 256-byte block in conventional memory.
//   Out: AX = 0x004F for a listed mode, else 0x014F and the block untouched. The block:
//        ModeAttributes 0x001B at 0 (supported, extended information, colour, graphics),
//        WinAAttributes 7 at 2 (present, readable, writable), WinBAttributes 0 at 3,
//        WinGranularity (KB) at 4, WinSize 64 (KB) at 6, WinASegment 0xA000 at 8,
//        BytesPerScanLine at 16, XResolution at 18, YResolution at 20, character cell 8 x 16
//        at 22, one plane at 24, 8 bits per pixel at 25, one bank at 26, memory model 4
//        (packed pixel) at 27, image pages beyond the first at 29, 1 at 30; the rest 0.
void vbe_mode_info(_go32_dpmi_registers& regs) {
    if (!mode_listed(regs.cx)) {
        regs.ax = VBE_FAILED;
        return;
    }
    uint16_t width = 0, height = 0;
    mode_size(regs.cx, width, height);
    uint8_t block[VBE_BLOCK_SIZE] = {};
    put_word(block, 0, 0x001B);
    block[2] = 0x07;
    put_word(block, 4, adapter.config.granularity_kb);
    put_word(block, 6, 64);
    put_word(block, 8, 0xA000);
    put_word(block, 16, width);
    put_word(block, 18, width);
    put_word(block, 20, height);
    block[22] = 8;
    block[23] = 16;
    block[24] = 1;
    block[25] = 8;
    block[26] = 1;
    block[27] = 4;
    uint32_t page_bytes = uint32_t(width) * height;
    uint32_t pages = page_bytes ? VIDEO_MEMORY_SIZE / page_bytes : 0;
    block[29] = uint8_t(std::min<uint32_t>(pages ? pages - 1 : 0, 0xFF));
    block[30] = 1;
    memory_write(linear(regs.es, regs.di), block, sizeof block);
    regs.ax = VBE_SUCCESS;
}

// VBE 0x4F02: set mode.
//   In:  BX bits 0-13 = mode, bit 14 = linear frame buffer (not offered), bit 15 = keep
//        video memory. Modes below 0x100 are the standard ones (3, 0x13), the rest must be
//        listed.
//   Out: AX = 0x004F, or 0x014F with nothing changed.
//   Effects: as the BIOS mode set; a VBE mode is banked through window A.
bool vbe_set_mode(_go32_dpmi_registers& regs) {
    uint16_t mode = regs.bx & 0x3FFF;
    bool clear = (regs.bx & 0x8000) == 0;
    bool done = false;
    bool linear_requested = (regs.bx & 0x4000) != 0;
    if (linear_requested) {
        // refused: the adapter has window A only
    } else if (mode < VBE_FIRST_MODE) {
        done = enter_standard_mode(mode, clear);
    } else if (mode_listed(mode)) {
        uint16_t width = 0, height = 0;
        mode_size(mode, width, height);
        enter_mode(mode, true, true, width, height, clear);
        done = true;
    }
    regs.ax = done ? VBE_SUCCESS : VBE_FAILED;
    return done;
}

// VBE 0x4F03: return current mode.
//   Out: AX = 0x004F, BX = the mode (3, 0x13 or the VBE mode number).
void vbe_get_mode(_go32_dpmi_registers& regs) {
    regs.bx = adapter.mode;
    regs.ax = VBE_SUCCESS;
}

// VBE 0x4F05: display window control.
//   In:  BH = 0 set / 1 get, BL = window (0 = A; there is no window B), DX = position in
//        granularity units (set).
//   Out: AX = 0x004F, DX = position (get); 0x014F for window B or another BH.
//   Effects: window A shows video memory from position * granularity KB on. The register
//        takes any 16-bit position; a window past the end of video memory drops writes.
void vbe_window_control(_go32_dpmi_registers& regs) {
    uint8_t bh = uint8_t(regs.bx >> 8), bl = uint8_t(regs.bx & 0xFF);
    if (bl != 0 || bh > 1) {
        regs.ax = VBE_FAILED;
        return;
    }
    if (bh == 0) {
        adapter.window_position = regs.dx;
    } else {
        regs.dx = adapter.window_position;
    }
    regs.ax = VBE_SUCCESS;
}

// VBE 0x4F07: set / get display start.
//   In:  BL = 0x00 or 0x80 set (0x80: during retrace), 0x01 get; BH = 0; CX = first pixel of
//        the scan line, DX = first scan line (set).
//   Out: AX = 0x004F; for get BH = 0, CX, DX; 0x014F for another BL.
//   Effects: the monitor shows the mode's width x height from scan line DX, pixel CX.
void vbe_display_start(_go32_dpmi_registers& regs) {
    uint8_t bl = uint8_t(regs.bx & 0xFF);
    if (bl == 0x00 || bl == 0x80) {
        adapter.start_pixel = regs.cx;
        adapter.start_line = regs.dx;
    } else if (bl == 0x01) {
        regs.bx = 0;
        regs.cx = adapter.start_pixel;
        regs.dx = adapter.start_line;
    } else {
        regs.ax = VBE_FAILED;
        return;
    }
    regs.ax = VBE_SUCCESS;
}

// AH = 0x4F. Without VBE support the BIOS does not know the function: registers come back
// unchanged, so AX is still 0x4Fxx and never 0x004F. Unknown subfunctions likewise.
bool vbe_call(_go32_dpmi_registers& regs) {
    if (!adapter.config.vbe_present) return false;
    switch (regs.ax & 0xFF) {
        case 0x00: vbe_controller_info(regs); return false;
        case 0x01: vbe_mode_info(regs); return false;
        case 0x02: return vbe_set_mode(regs);
        case 0x03: vbe_get_mode(regs); return false;
        case 0x05: vbe_window_control(regs); return false;
        case 0x07: vbe_display_start(regs); return false;
        default: return false;
    }
}

}  // namespace

// The BIOS entry. Mode sets tell the front end afterwards, outside the lock, so that it may
// read the picture from its callback.
void video_int10(_go32_dpmi_registers& regs) {
    bool mode_changed = false;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> guard(adapter.lock);
        VideoEvent event;
        event.in = regs;
        switch (regs.ax >> 8) {
            case 0x00: mode_changed = bios_set_mode(regs); break;
            case 0x02: bios_set_cursor(regs); break;
            case 0x03: bios_get_cursor(regs); break;
            case 0x0E: bios_teletype(regs); break;
            case 0x4F: mode_changed = vbe_call(regs); break;
            default: break;
        }
        width = adapter.width;
        height = adapter.height;
        event.out = regs;
        log_event(event);
    }
    if (mode_changed) {
        surroundings_video_mode_changed(width, height);
    }
}

bool video_port_out(uint16_t port, uint8_t value) {
    const PortHandler* handler = port_handler(port);
    if (handler == nullptr) return false;
    std::lock_guard<std::mutex> guard(adapter.lock);
    handler->write(value);
    return true;
}

bool video_port_in(uint16_t port, uint8_t& value) {
    const PortHandler* handler = port_handler(port);
    if (handler == nullptr) return false;
    std::lock_guard<std::mutex> guard(adapter.lock);
    value = handler->read();
    return true;
}

// Window A at 0xA0000: in a VBE mode byte `offset` of the window is byte
// position * granularity * 1024 + offset of video memory; in mode 0x13 (and text mode, where
// nothing shows it) the window is not banked and starts at byte 0.
void video_window_write(uint32_t offset, const uint8_t* source, size_t length) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    if (offset >= VIDEO_WINDOW_SIZE) return;
    size_t n = std::min<size_t>(length, VIDEO_WINDOW_SIZE - offset);
    VideoEvent event;
    event.kind = VideoEvent::Kind::window_write;
    event.window_position = adapter.window_position;
    event.offset = offset;
    event.length = uint32_t(n);
    log_event(event);
    uint64_t base = adapter.banked
                        ? uint64_t(adapter.window_position) * adapter.config.granularity_kb * 1024u
                        : 0;
    uint64_t address = base + offset;
    if (address >= VIDEO_MEMORY_SIZE) return;
    n = std::min<uint64_t>(n, VIDEO_MEMORY_SIZE - address);
    std::memcpy(adapter.memory.data() + address, source, n);
}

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

void video_configure(const VideoConfig& config) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    adapter.config = config;
}

bool video_visible_screen(VisibleScreen& out) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    if (!adapter.graphics) return false;
    out.width = adapter.width;
    out.height = adapter.height;
    size_t size = size_t(adapter.width) * size_t(adapter.height);
    out.pixels.assign(size, 0);
    uint64_t start = uint64_t(adapter.start_line) * uint64_t(adapter.width) + adapter.start_pixel;
    if (start < VIDEO_MEMORY_SIZE) {
        size_t n = std::min<uint64_t>(size, VIDEO_MEMORY_SIZE - start);
        std::memcpy(out.pixels.data(), adapter.memory.data() + start, n);
    }
    std::memcpy(out.dac, adapter.dac, sizeof out.dac);
    return true;
}

VideoState video_state() {
    std::lock_guard<std::mutex> guard(adapter.lock);
    VideoState state;
    state.mode = adapter.mode;
    state.graphics = adapter.graphics;
    state.width = adapter.width;
    state.height = adapter.height;
    state.window_position = adapter.window_position;
    state.start_pixel = adapter.start_pixel;
    state.start_line = adapter.start_line;
    std::memcpy(state.dac, adapter.dac, sizeof state.dac);
    return state;
}

void video_memory_read(uint32_t address, uint8_t* dest, size_t length) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    size_t n = address < VIDEO_MEMORY_SIZE ? std::min<size_t>(length, VIDEO_MEMORY_SIZE - address) : 0;
    if (n) std::memcpy(dest, adapter.memory.data() + address, n);
    if (n < length) std::memset(dest + n, 0, length - n);
}

void video_log_enable(bool on) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    adapter.logging = on;
}

std::vector<VideoEvent> video_log() {
    std::lock_guard<std::mutex> guard(adapter.lock);
    return adapter.log;
}

void video_log_clear() {
    std::lock_guard<std::mutex> guard(adapter.lock);
    adapter.log.clear();
}

void video_reset() {
    std::lock_guard<std::mutex> guard(adapter.lock);
    adapter.config = VideoConfig{};
    enter_mode(VGA_TEXT_MODE, false, false, 0, 0, true);
    std::memset(adapter.dac, 0, sizeof adapter.dac);
    adapter.dac_write_index = adapter.dac_read_index = 0;
    adapter.dac_write_component = adapter.dac_read_component = 0;
    adapter.dac_state = 0;
    adapter.logging = false;
    adapter.log.clear();
    adapter.log.shrink_to_fit();
}
