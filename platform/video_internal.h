// The video adapter's state and the steps its parts share: the mode sets and VBE
// (video_modes.cpp), the DAC ports (video_dac.cpp), window A and video memory
// (video_memory.cpp), the text side (video_text.cpp) and the state, call log and reset
// (video_state.cpp). Nothing outside the adapter includes this.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/video.h"

constexpr uint16_t VGA_TEXT_MODE = 0x03;
constexpr uint16_t VGA_GRAPHICS_MODE = 0x13;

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

// The one adapter (video_state.cpp).
extern VideoAdapter video_adapter;

// Lock held. Records `event` in the call log when logging is on and the log has room.
void video_log_event(const VideoEvent& event);

// Lock held. A mode change as the BIOS makes it: the CRTC takes the new geometry, the display
// start and window A go back to 0, video memory is cleared unless `clear` is false, the cursor
// goes to the top left. The DAC keeps its contents.
void video_enter_mode(uint16_t mode, bool graphics, bool banked, int width, int height, bool clear);

// Lock held. The DAC back to power-on: every entry 0, both indexes at entry 0's red.
void video_dac_reset();

// Lock held. INT 0x10 functions of the text side: AH = 0x02 set cursor, 0x03 get cursor,
// 0x0E teletype (video_text.cpp).
void video_bios_set_cursor(_go32_dpmi_registers& regs);
void video_bios_get_cursor(_go32_dpmi_registers& regs);
void video_bios_teletype(_go32_dpmi_registers& regs);
