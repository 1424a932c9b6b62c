// Recordings of the screen: what the headless runner's --record, the window's F9 and the
// turntable make. The recorder keeps presentations at an even pace, shapes them as the window
// shows them (320 x 200 at 4:3) and at the chosen width, and hands them to a frame encoder,
// which writes one file format. It needs no encoder library itself: the GIF encoder
// (gif_encoder.h) is one encoder behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video.h"

// ---- Timing -----------------------------------------------------------------------------------
// A recording plays at the pace of the window, one presentation per display refresh. An
// encoder may not show a frame for less than its shortest frame time (a GIF: 2/100 s, since
// viewers slow down shorter delays), so a recording keeps every n-th presentation, n the
// smallest stride whose frames last at least that long (60 Hz and 2/100 s: every 2nd). A kept
// frame lasts up to the next one; in hundredths of a second the presentation times are rounded
// to the nearest, so the rounded delays add up to the recording's own length (60 Hz: 3, 4, 3,
// 3, 4, 3... hundredths).
constexpr int RECORD_DEFAULT_RATE_HZ = 60;     // where the display's rate is not known
constexpr int RECORD_MAX_RATE_HZ = 1000;

// The stride n for a rate of `presentations_per_second` (1 to RECORD_MAX_RATE_HZ) and an
// encoder's shortest frame time `min_frame_cs` (0: every presentation is kept).
int record_stride(int presentations_per_second, int min_frame_cs);

// When presentation `k` of a recording comes, in hundredths of a second from its first one,
// rounded to the nearest.
uint64_t record_time_cs(uint64_t k, int presentations_per_second);

// ---- Encoders ---------------------------------------------------------------------------------
// One frame as the recorder hands it to an encoder: the whole picture, its own colours, and
// when it shows and until when, both as presentations counted from the recording's first
// (exact, at the rate the encoder was opened with) and as the same times rounded to hundredths.
struct EncoderFrame {
    const uint8_t* pixels = nullptr;   // width x height palette indices, rows top down
    const uint8_t* rgb = nullptr;      // the 256 colours of this frame: 768 bytes, 8-bit r, g, b
    uint64_t start = 0, end = 0;       // shown from presentation `start` up to (not with) `end`
    uint64_t start_cs = 0, end_cs = 0; // record_time_cs of the two
};

// A file format for recordings. The recorder calls open once, before the first frame; then
// add for each frame in time order (each one's start is the one before's end); then finish,
// or abandon at any point. Between open and a successful finish nothing is under PATH: an
// encoder writes the file whole or not at all, and abandon (also when it is destroyed)
// removes whatever it wrote. Every failure answers false with the reason in `error`, naming
// the file; after one, the recorder calls only abandon.
class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // The shortest time one frame may be shown, in hundredths of a second (0: no shortest).
    virtual int min_frame_cs() const = 0;

    // Starts PATH for frames of width x height (at least 1 each) coming at
    // `presentations_per_second`. The colours come with each frame.
    virtual bool open(const std::string& path, int width, int height, int presentations_per_second,
                      std::string* error) = 0;
    virtual bool add(const EncoderFrame& frame, std::string* error) = 0;
    virtual bool finish(std::string* error) = 0;
    virtual void abandon() = 0;

    // Frames written so far (an encoder may store one picture as several).
    virtual int frames() const = 0;
};

// The formats of recordings, by the ending of the file's name: ".mp4" (H.264) and ".webm"
// (VP9) in any case are videos (video_encoder.h), every other name a GIF (gif_encoder.h).
enum class VideoFormat { NONE, MP4, WEBM };
VideoFormat video_format_of(const std::string& path);

// Why this build cannot record to PATH (no giflib for a GIF, no FFmpeg for a video), or "".
std::string recording_unavailable(const std::string& path);

// The encoder for an output named PATH, a video with `video_crf` as its quality (0: the
// format's default), or none with the reason in `error` when this build cannot write it.
std::unique_ptr<FrameEncoder> make_recording_encoder(const std::string& path, int video_crf, std::string* error);

// ---- A recording ------------------------------------------------------------------------------
// Presentations in, frames out, under the timing rule above: one frame for each kept
// presentation, a still one too, so frames and presentations can be counted alike.
class Recorder {
public:
    struct Options {
        int presentations_per_second = RECORD_DEFAULT_RATE_HZ;
        bool native = false;           // keep 320 x 200 rather than show it at 4:3
        int width = 0;                 // scale to this width (0: the mode's own)
        int video_crf = 0;             // a video's quality (video_encoder.h; 0: the default)
    };

    // Starts a recording into `path` with the encoder for its name (or the one given); the
    // size comes with the first presentation.
    bool start(const std::string& path, const Options& options, std::string* error);
    bool start(const std::string& path, const Options& options, std::unique_ptr<FrameEncoder> encoder,
               std::string* error);

    // Presentation number `k` (counted by the caller, rising) shows `screen`. A change of
    // the screen's size ends the recording there (finish is still to be called).
    bool add(uint64_t k, const VisibleScreen& screen, std::string* error);

    // The recording ends just before presentation `end`: the last frame lasts until then.
    // Answers false (and leaves no file) when it failed or holds no frame.
    bool finish(uint64_t end, std::string* error);

    void abandon();
    bool recording() const { return active_; }
    const std::string& path() const { return path_; }
    int frames() const { return encoder_ ? encoder_->frames() : 0; }

private:
    bool flush(uint64_t until, std::string* error);
    void convert(const VisibleScreen& screen);

    Options options_;
    std::unique_ptr<FrameEncoder> encoder_;
    std::string path_;
    bool active_ = false;
    bool failed_ = false;
    bool opened_ = false;              // the encoder is open
    bool size_known_ = false;
    bool size_changed_ = false;
    int stride_ = 1;
    int mode_width_ = 0, mode_height_ = 0;
    int out_width_ = 0, out_height_ = 0;
    uint64_t first_ = 0;               // presentation number of the first frame
    bool have_pending_ = false;
    uint64_t pending_k_ = 0;           // the frame not yet written: when it came...
    std::vector<uint8_t> pending_;     // ...its pixels at the output size...
    std::vector<uint8_t> pending_rgb_; // ...and its colours
    std::vector<uint8_t> next_;
    std::vector<uint8_t> next_rgb_;
};
