// F12 and F9: the screen the window shows as numbered screenshots (glintorb-0001.png...) and
// recordings (glintorb-0001.mp4..., or the format chosen) in the folder glintorb started in, with what happened said
// on standard error. Window thread only; the event loop says when, and sets the title when a
// recording starts or ends.
#pragma once

#include <cstdint>
#include <string>

#include "frontends/common/recorder.h"
#include "platform/video.h"

class WindowCapture {
public:
    // `record_format`: F9's, the recordings' file name ending ("mp4", "webm", "gif").
    WindowCapture(const std::string& folder, const std::string& record_format)
        : folder_(folder), record_format_(record_format) {}

    // F12: `shown` as an indexed PNG.
    void save_screen(const VisibleScreen& shown);

    // F9: starts recording the model's screen (`graphics`: it shows), `shown` (on the screen
    // since refresh `refresh`) first, its frames timed by refreshes at `rate_hz`. Answers
    // whether a recording started.
    bool start_recording(const VisibleScreen& shown, bool graphics, int rate_hz, uint64_t refresh);
    // `shown` has been on the screen since refresh `refresh`. Answers false when the recording
    // failed and stopped.
    bool record(uint64_t refresh, const VisibleScreen& shown);
    // Ends the recording under way, if any, its last frame lasting until refresh `refresh`.
    // Answers whether one ended.
    bool stop_recording(uint64_t refresh);

    bool recording() const { return recorder_.recording(); }
    // What the last screenshot or finished recording came to, in a few words for the title
    // ("saved glintorb-0001.png"), once; empty when nothing was said since.
    std::string take_notice();
    // The recording's file name, without its folder; empty while none is under way.
    std::string recording_name() const;

private:
    std::string folder_;   // the folder glintorb started in
    std::string record_format_;
    Recorder recorder_;
    std::string notice_;
};
