// The video adapter: VGA BIOS mode set, a VBE adapter model, window A over video memory,
// display start, and the VGA DAC (6-bit intensities) at ports 0x3C8/0x3C9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dpmi.h"

// INT 0x10 as the BIOS and the VBE extension answer it.
void video_int10(_go32_dpmi_registers& regs);

// Port access to the adapter's registers (the DAC). `video_port_in` and `video_port_out`
// return false for ports the adapter does not decode.
bool video_port_in(uint16_t port, uint8_t& value);
bool video_port_out(uint16_t port, uint8_t value);

// A write of `length` bytes at `offset` (0..0xFFFF) of the 64 KB window at 0xA0000: lands in
// video memory at the window's current position. Bytes past the window's end are dropped.
void video_window_write(uint32_t offset, const uint8_t* source, size_t length);

// How the adapter answers, set by a front end before the program starts.
struct VideoConfig {
    bool vbe_present = true;                                    // 0x4F00 answers 0x004F
    std::vector<uint16_t> vbe_modes = {0x100, 0x101, 0x103, 0x105};  // empty: list holds only 0xFFFF
    uint16_t granularity_kb = 64;                               // WinGranularity of every mode
};
void video_configure(const VideoConfig& config);

// The picture a monitor shows now: video memory from the display start, the mode's
// width x height, and the DAC's 256 entries of red, green, blue (6-bit values).
// Answers false in text mode.
struct VisibleScreen {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t dac[768] = {};
};
bool video_visible_screen(VisibleScreen& out);

void video_reset();
