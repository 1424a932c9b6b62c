// The window's screenshots and recordings.
#include "frontends/window/capture.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "frontends/common/map_choice.h"
#include "frontends/common/png_image.h"
#include "frontends/window/shape.h"
#include "platform/console_output.h"

// Turns the screen the window holds into numbered files, either one PNG at a time or a recording
// fed frame by frame to the recorder. Starting a recording picks a free name, opens the recorder
// and passes the first picture through record(), which the event loop then calls for later frames
// until stop_recording(). Outcomes go to standard error, and some also leave a short notice that
// take_notice() hands over for the title.
void WindowCapture::save_screen(const VisibleScreen& shown) {
    if (shown.width <= 0 || shown.height <= 0) return;
    const std::string folder = map_output_path(folder_);
    std::string name = shape_numbered_name(folder, "png");
    std::string error;
    FILE* messages = console_host_stderr();
    if (name.empty()) {
        std::fputs("glintorb: no screenshot: glintorb-0001.png to glintorb-99999.png all exist\n", messages);
        notice_ = "no screenshot: the names are all taken";
        return;
    }
    // In the current folder the bare name is used, so messages read "glintorb-0001.png" rather
    // than "./glintorb-0001.png".
    std::string path = folder == "." ? name : folder + "/" + name;
    if (png_write_screen(path, shown.width, shown.height, shown.pixels.data(), shown.dac, &error)) {
        std::fprintf(messages, "glintorb: screen saved as %s\n", path.c_str());
        notice_ = "saved " + name;
    } else {
        std::fprintf(messages, "glintorb: no screenshot: %s\n", error.c_str());
        notice_ = "no screenshot (see the terminal's messages)";
    }
}

// A build that cannot write the format says so instead.
bool WindowCapture::start_recording(const VisibleScreen& shown, bool graphics, int rate_hz, uint64_t refresh) {
    FILE* messages = console_host_stderr();
    // The format is stored without its dot, so "mp4" is asked about as ".mp4", while the numbered
    // name below takes it bare.
    if (std::string missing = recording_unavailable("." + record_format_); !missing.empty()) {
        std::fprintf(messages, "glintorb: F9: %s\n", missing.c_str());
        return false;
    }
    if (!graphics) {
        std::fputs("glintorb: F9 records the model's screen: press it once the model shows\n", messages);
        return false;
    }
    const std::string folder = map_output_path(folder_);
    const char* format = record_format_.c_str();
    std::string name = shape_numbered_name(folder, format);
    if (name.empty()) {
        std::fprintf(messages, "glintorb: no recording: glintorb-0001.%s to glintorb-99999.%s all exist\n", format,
                     format);
        return false;
    }
    std::string path = folder == "." ? name : folder + "/" + name;
    Recorder::Options options;
    options.presentations_per_second = rate_hz;
    std::string error;
    if (!recorder_.start(path, options, &error)) {
        std::fprintf(messages, "glintorb: no recording: %s\n", error.c_str());
        return false;
    }
    std::fprintf(messages, "glintorb: recording to %s (F9 stops)\n", path.c_str());
    record(refresh, shown);
    return true;
}

bool WindowCapture::record(uint64_t refresh, const VisibleScreen& shown) {
    std::string error;
    if (recorder_.add(refresh, shown, &error)) return true;
    std::fprintf(console_host_stderr(), "glintorb: recording stopped: %s\n", error.c_str());
    // Abandoned rather than finished, so this path sets no notice; the false answer makes the
    // event loop rewrite the title.
    recorder_.abandon();
    return false;
}

bool WindowCapture::stop_recording(uint64_t refresh) {
    // The event loop calls this on every mode change and at exit, so having nothing to stop is
    // normal.
    if (!recorder_.recording()) return false;
    std::string error;
    FILE* messages = console_host_stderr();
    if (recorder_.finish(refresh, &error)) {
        std::fprintf(messages, "glintorb: recording saved as %s (%d frames)\n", recorder_.path().c_str(),
                     recorder_.frames());
        notice_ = "saved " + std::filesystem::path(recorder_.path()).filename().string();
    } else {
        std::fprintf(messages, "glintorb: recording not saved: %s\n", error.c_str());
        notice_ = "recording not saved";
    }
    // True even when finishing failed: it means a recording ended, not that a file was saved.
    return true;
}

// Emptying the notice matters because the event loop polls at each refresh and restarts its
// two-second display whenever the answer isn't empty.
std::string WindowCapture::take_notice() { return std::exchange(notice_, std::string()); }

std::string WindowCapture::recording_name() const {
    return recorder_.recording() ? std::filesystem::path(recorder_.path()).filename().string() : "";
}
