// The adapter's mode sets: the BIOS's (INT 0x10, AH = 0x00) and the VBE 1.2 functions
// (controller and mode information, mode set and get, window A control, display start), and
// the INT 0x10 entry that hands the text side's functions on to video_text.cpp.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/memory.h"
#include "platform/surroundings.h"
#include "platform/video.h"
#include "platform/video_internal.h"

namespace {

// The adapter, under the short name its registers are written with here.
VideoAdapter& adapter = video_adapter;

constexpr uint16_t VBE_SUCCESS = 0x004F;   // AL = 0x4F: supported, AH = 0: done
constexpr uint16_t VBE_FAILED = 0x014F;    // AL = 0x4F: supported, AH = 1: failed
constexpr uint16_t VBE_VERSION = 0x0102;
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

// Standard (below 0x100) modes: 3 is 80 x 25 colour text, 0x13 is 320 x 200 with 256 colours
// in one linear 64000-byte area at 0xA0000. Others are not offered. Lock held.
bool enter_standard_mode(uint16_t mode, bool clear) {
    if (mode == VGA_TEXT_MODE) {
        video_enter_mode(mode, false, false, 0, 0, clear);
        return true;
    }
    if (mode == VGA_GRAPHICS_MODE) {
        video_enter_mode(mode, true, false, 320, 200, clear);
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
        video_enter_mode(mode, true, true, width, height, clear);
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

// The DAC keeps its contents: this BIOS loads no default palette.
void video_enter_mode(uint16_t mode, bool graphics, bool banked, int width, int height, bool clear) {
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
            case 0x02: video_bios_set_cursor(regs); break;
            case 0x03: video_bios_get_cursor(regs); break;
            case 0x0E: video_bios_teletype(regs); break;
            case 0x4F: mode_changed = vbe_call(regs); break;
            default: break;
        }
        width = adapter.width;
        height = adapter.height;
        event.out = regs;
        video_log_event(event);
    }
    if (mode_changed) {
        surroundings_video_mode_changed(width, height);
    }
}
