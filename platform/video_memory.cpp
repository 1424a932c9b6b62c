// Window A over video memory, and the picture a monitor reads from video memory at the
// display start.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/video.h"
#include "platform/video_internal.h"

namespace {
// The adapter, under the short name its registers are written with here.
VideoAdapter& adapter = video_adapter;
}  // namespace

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
    video_log_event(event);
    uint64_t base = adapter.banked
                        ? uint64_t(adapter.window_position) * adapter.config.granularity_kb * 1024u
                        : 0;
    uint64_t address = base + offset;
    if (address >= VIDEO_MEMORY_SIZE) return;
    n = std::min<uint64_t>(n, VIDEO_MEMORY_SIZE - address);
    std::memcpy(adapter.memory.data() + address, source, n);
}

namespace {

// The visible screen's bytes in video memory: from the display start, as many of the mode's
// width x height as video memory holds (the rest reads as 0). Under the adapter's lock.
struct VisibleBytes {
    const uint8_t* data = nullptr;
    size_t length = 0;   // at most `size`
    size_t size = 0;     // width x height
};
VisibleBytes visible_bytes() {
    VisibleBytes bytes;
    bytes.size = size_t(adapter.width) * size_t(adapter.height);
    uint64_t start = uint64_t(adapter.start_line) * uint64_t(adapter.width) + adapter.start_pixel;
    if (start < VIDEO_MEMORY_SIZE) {
        bytes.data = adapter.memory.data() + start;
        bytes.length = std::min<uint64_t>(bytes.size, VIDEO_MEMORY_SIZE - start);
    }
    return bytes;
}

void copy_visible(VisibleScreen& out, const VisibleBytes& bytes) {
    out.width = adapter.width;
    out.height = adapter.height;
    out.pixels.assign(bytes.size, 0);
    if (bytes.length != 0) std::memcpy(out.pixels.data(), bytes.data, bytes.length);
    std::memcpy(out.dac, adapter.dac, sizeof out.dac);
}

}  // namespace

bool video_visible_screen(VisibleScreen& out) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    if (!adapter.graphics) return false;
    copy_visible(out, visible_bytes());
    return true;
}

bool video_visible_screen_update(VisibleScreen& shown, bool* changed) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    if (!adapter.graphics) return false;
    const VisibleBytes bytes = visible_bytes();
    const bool same = shown.width == adapter.width && shown.height == adapter.height &&
                      shown.pixels.size() == bytes.size && std::memcmp(shown.dac, adapter.dac, sizeof shown.dac) == 0 &&
                      (bytes.length == 0 || std::memcmp(shown.pixels.data(), bytes.data, bytes.length) == 0) &&
                      std::all_of(shown.pixels.begin() + ptrdiff_t(bytes.length), shown.pixels.end(),
                                  [](uint8_t p) { return p == 0; });
    *changed = !same;
    if (!same) copy_visible(shown, bytes);
    return true;
}

void video_memory_read(uint32_t address, uint8_t* dest, size_t length) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    size_t n = address < VIDEO_MEMORY_SIZE ? std::min<size_t>(length, VIDEO_MEMORY_SIZE - address) : 0;
    if (n) std::memcpy(dest, adapter.memory.data() + address, n);
    if (n < length) std::memset(dest + n, 0, length - n);
}
