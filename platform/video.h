// The video adapter: VGA BIOS mode set, a VBE adapter model, window A over video memory,
// display start, and the VGA DAC (6-bit intensities) at ports 0x3C8/0x3C9.
//
// The program reaches it through dpmi.h (INT 0x10, movedata into 0xA0000..0xAFFFF, the DAC
// ports); front ends read the picture with video_visible_screen from any thread. All adapter
// state (mode, window, display start, video memory, DAC, call log) sits behind one lock.
// Every mode set tells the front end through Surroundings::video_mode_changed (surroundings.h).
// The adapter's parts are video_modes.cpp, video_dac.cpp, video_memory.cpp, video_text.cpp and
// video_state.cpp, sharing video_internal.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dpmi.h"

// Two pages of the largest mode offered, 1024 x 768: 24 blocks of 64 KB.
constexpr uint32_t VIDEO_MEMORY_SIZE = 2u * 1024u * 768u;
constexpr uint32_t VIDEO_WINDOW_SIZE = 0x10000;       // window A at 0xA0000, 64 KB

// The adapter's ROM, where the controller information points: the OEM name and the mode
// list (terminated by 0xFFFF; at most VIDEO_ROM_LIST_MAX listed modes are written).
constexpr uint16_t VIDEO_ROM_SEGMENT = 0xC000;
constexpr uint16_t VIDEO_ROM_OEM_OFFSET = 0x0020;
constexpr uint16_t VIDEO_ROM_LIST_OFFSET = 0x0100;
constexpr size_t VIDEO_ROM_LIST_MAX = 1024;
constexpr char VIDEO_OEM_NAME[] = "glintorb emulated SVGA";

// Text mode 3: 80 x 25 character cells in text memory at B800:0000 (linear 0xB8000), two bytes
// a cell, character then attribute (low nibble the foreground colour, bits 4-6 the
// background), row after row. The monitor shows page 0, the first 4000 bytes; the rest of the
// 32 KB is kept but not shown. A mode set to 3 fills it with spaces in light grey on black
// (attribute 0x07) and puts the cursor at the top left.
constexpr uint32_t VIDEO_TEXT_ADDRESS = 0xB8000;
constexpr uint32_t VIDEO_TEXT_MEMORY_SIZE = 0x8000;
constexpr int VIDEO_TEXT_COLUMNS = 80;
constexpr int VIDEO_TEXT_ROWS = 25;
constexpr uint8_t VIDEO_TEXT_ATTRIBUTE = 0x07;   // light grey on black
constexpr size_t VIDEO_TEXT_PAGE_BYTES = size_t(VIDEO_TEXT_COLUMNS) * VIDEO_TEXT_ROWS * 2;

// INT 0x10 as the BIOS and the VBE extension answer it. Program thread.
void video_int10(_go32_dpmi_registers& regs);

// Port access to the adapter's registers (the DAC). `video_port_in` and `video_port_out`
// return false for ports the adapter does not decode.
bool video_port_in(uint16_t port, uint8_t& value);
bool video_port_out(uint16_t port, uint8_t value);

// A write of `length` bytes at `offset` (0..0xFFFF) of the 64 KB window at 0xA0000: lands in
// video memory at the window's current position (in the standard VGA mode 0x13, at offset 0).
// Bytes past the window's end, or past the end of video memory, are dropped.
void video_window_write(uint32_t offset, const uint8_t* source, size_t length);

// Writes and reads of text memory, `offset` bytes from 0xB8000 (movedata, dosmemget). Bytes
// past its 32 KB are dropped on writing and read as 0.
void video_text_write(uint32_t offset, const uint8_t* source, size_t length);
void video_text_read(uint32_t offset, uint8_t* dest, size_t length);

// The console's output on the screen: each byte as the BIOS teletype (INT 0x10, AH = 0x0E)
// writes it, without the call log. Any thread; each call is written whole.
void video_teletype(const char* text, size_t length);

// A mode size beyond the adapter's built-in table (0x100, 0x101, 0x103, 0x105).
struct VideoModeSize {
    uint16_t mode;
    uint16_t width;
    uint16_t height;
};

// How the adapter answers, set by a front end (or a test) before the program starts.
struct VideoConfig {
    bool vbe_present = true;                                    // 0x4F00 answers 0x004F
    std::vector<uint16_t> vbe_modes = {0x100, 0x101, 0x103, 0x105};  // empty: list holds only 0xFFFF
    uint16_t granularity_kb = 64;                               // WinGranularity of every mode
    // Sizes of listed modes the built-in table does not know; a listed mode known nowhere
    // answers as 320 x 200.
    std::vector<VideoModeSize> mode_sizes;
};
void video_configure(const VideoConfig& config);

// What a monitor shows for a 6-bit DAC intensity, as an 8-bit one: (v << 2) | (v >> 4), so 0
// is 0 and 63 is 255, evenly between. The two bits above the six are ignored, as the DAC
// ignores them.
inline uint8_t dac_to_8bit(uint8_t v) {
    v &= 0x3F;
    return uint8_t((v << 2) | (v >> 4));
}

// The DAC's 256 entries (768 values, red, green, blue) as 8-bit ones, through dac_to_8bit.
inline void dac_to_rgb(const uint8_t* dac, uint8_t* rgb) {
    for (int i = 0; i < 768; i++) rgb[i] = dac_to_8bit(dac[i]);
}

// The picture a monitor shows now: video memory from the display start, the mode's
// width x height, and the DAC's 256 entries of red, green, blue (6-bit values).
// Answers false in text mode. Any thread.
struct VisibleScreen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t dac[768] = {};
};
bool video_visible_screen(VisibleScreen& out);
// The same into a picture a monitor keeps, copied only when it differs from what `shown`
// holds: *changed says whether it did. A still screen then costs a monitor one comparison
// instead of a copy and all that follows it. Answers false in text mode (`shown` untouched).
bool video_visible_screen_update(VisibleScreen& shown, bool* changed);

// The text screen a monitor shows now: page 0 of text memory and the cursor. Answers false
// in a graphics mode. Any thread.
struct TextScreen {
    uint8_t cells[VIDEO_TEXT_PAGE_BYTES] = {};
    int cursor_column = 0;
    int cursor_row = 0;
};
bool video_text_screen(TextScreen& out);

// The adapter's registers as they stand, for tests and diagnostics.
struct VideoState {
    uint16_t mode = 3;              // as VBE 0x4F03 answers: 3, 0x13 or a VBE mode number
    bool graphics = false;
    int width = 0;                  // 0 x 0 in text mode
    int height = 0;
    uint16_t window_position = 0;   // window A, in granularity units
    uint16_t start_pixel = 0;       // display start (VBE 0x4F07)
    uint16_t start_line = 0;
    uint8_t dac[768] = {};
};
VideoState video_state();

// Reads `length` bytes of video memory from byte `address` (bytes past its end read as 0).
void video_memory_read(uint32_t address, uint8_t* dest, size_t length);

// ---- The call log: what the program asked of the adapter, in order --------------------------
// Off at power-on and after video_reset, so normal runs pay nothing for it; tests switch it
// on. It holds at most VIDEO_LOG_MAX events; later ones are not recorded.
struct VideoEvent {
    enum class Kind { int10, window_write };
    Kind kind = Kind::int10;
    _go32_dpmi_registers in{};      // int10: registers passed
    _go32_dpmi_registers out{};     // int10: registers returned
    uint16_t window_position = 0;   // window_write: window A position at the time
    uint32_t offset = 0;            // window_write: first byte within the window
    uint32_t length = 0;            // window_write: bytes copied
};
constexpr size_t VIDEO_LOG_MAX = 1u << 16;
void video_log_enable(bool on);
std::vector<VideoEvent> video_log();
void video_log_clear();

// Power-on state: default configuration, text mode, video memory and DAC cleared, log off.
void video_reset();
