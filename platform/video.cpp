// Video adapter (placeholder until the adapter model lands).
#include "platform/video.h"

void video_int10(_go32_dpmi_registers&) {}
bool video_port_in(uint16_t, uint8_t&) { return false; }
bool video_port_out(uint16_t, uint8_t) { return false; }
void video_window_write(uint32_t, const uint8_t*, size_t) {}
void video_configure(const VideoConfig&) {}
bool video_visible_screen(VisibleScreen&) { return false; }
void video_reset() {}
