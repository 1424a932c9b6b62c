// The adapter as a whole: the one VideoAdapter, its configuration, its registers for tests,
// the call log and the power-on reset.
#include <cstring>
#include <mutex>

#include "platform/video.h"
#include "platform/video_internal.h"

VideoAdapter video_adapter;

namespace {
// The adapter, under the short name its registers are written with here.
VideoAdapter& adapter = video_adapter;
}  // namespace

void video_log_event(const VideoEvent& event) {
    if (adapter.logging && adapter.log.size() < VIDEO_LOG_MAX) adapter.log.push_back(event);
}

void video_configure(const VideoConfig& config) {
    std::lock_guard<std::mutex> guard(adapter.lock);
    adapter.config = config;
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
    video_enter_mode(VGA_TEXT_MODE, false, false, 0, 0, true);
    video_dac_reset();
    adapter.logging = false;
    adapter.log.clear();
    adapter.log.shrink_to_fit();
}
