// Animated GIFs of the screen: what the headless runner's --record, the window's F9 and the
// turntable write. One global palette (the DAC as the screenshots map it), each frame stored
// as the rectangle that changed since the frame before it, with a transparent index where
// pixels stayed the same, LZW-compressed by giflib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/aspect.h"
#include "platform/video.h"

// Whether this build writes GIFs. A build without giflib links a stand-in recorder instead,
// whose recordings all fail at the start with GIF_NOT_BUILT; the front ends refuse to record
// up front with the same words.
bool gif_recording_built();
constexpr const char* GIF_NOT_BUILT = "this build has no GIF recording (it was built without giflib)";

// ---- Timing -----------------------------------------------------------------------------------
// GIF delays count hundredths of a second, and viewers slow down delays under 2/100 s. A
// recording at `presentations_per_second` keeps every n-th presentation, n the smallest
// stride whose frames last at least 2/100 s (60 Hz: every 2nd), and gives each kept frame the
// time up to the next one as presentation times rounded to whole hundredths, so the delays
// add up to the recording's own length (60 Hz: 3, 4, 3, 3, 4, 3... hundredths).
constexpr int GIF_MIN_DELAY_CS = 2;
constexpr int GIF_DEFAULT_RATE_HZ = 60;        // where the display's rate is not known
constexpr int GIF_MAX_RATE_HZ = 1000;

// The stride n for a rate of `presentations_per_second` (1 to GIF_MAX_RATE_HZ).
int gif_stride(int presentations_per_second);

// When presentation `k` of a recording comes, in hundredths of a second from its first one,
// rounded to the nearest.
uint64_t gif_time_cs(uint64_t k, int presentations_per_second);

// ---- One GIF file -----------------------------------------------------------------------------
// The encoder: frames of the canvas's full size in, the changed rectangle out. Written to
// a part file of its own beside PATH (PATH.part-...) and renamed to PATH by finish, so a file
// under PATH is always whole.
class GifFile {
public:
    GifFile() = default;
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    ~GifFile() { abandon(); }

    // Starts a GIF of width x height (1 to 65535 each) that loops for ever, with `rgb` (768
    // bytes, 8-bit components) as its global palette.
    bool open(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error);

    // One frame of width x height palette indices through `rgb`, shown for `delay_cs`
    // hundredths of a second (0 to 65535). A frame whose colours are not the global palette's
    // carries its own and is stored whole.
    bool put(const uint8_t* pixels, const uint8_t* rgb, int delay_cs, std::string* error);

    // Writes the end of the file and gives it its name.
    bool finish(std::string* error);

    // Stops and removes what was written.
    void abandon();

    bool is_open() const { return gif_ != nullptr; }
    int frames() const { return frames_; }

private:
    bool fail(const char* what, int code, std::string* error);

    void* gif_ = nullptr;              // GifFileType
    std::string path_, part_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> global_rgb_;
    std::vector<uint8_t> shown_;       // the canvas as a viewer shows it after the last frame
    std::vector<uint8_t> shown_rgb_;   // the colours it was drawn with
    std::vector<uint8_t> rows_;        // the rectangle being written
    int frames_ = 0;
};

// ---- A recording ------------------------------------------------------------------------------
// Presentations in, GIF frames out, under the timing rule above: one frame for each kept
// presentation, a still one too (stored as one unchanged pixel), so frames and presentations
// can be counted alike.
class GifRecorder {
public:
    struct Options {
        int presentations_per_second = GIF_DEFAULT_RATE_HZ;
        bool native = false;           // keep 320 x 200 rather than show it at 4:3
        int width = 0;                 // scale to this width (0: the mode's own)
    };

    // Starts a recording into `path`; the size comes with the first presentation.
    bool start(const std::string& path, const Options& options, std::string* error);

    // Presentation number `k` (counted by the caller, rising) shows `screen`. A change of
    // the screen's size ends the recording there (finish is still to be called).
    bool add(uint64_t k, const VisibleScreen& screen, std::string* error);

    // The recording ends just before presentation `end`: the last frame lasts until then.
    // Answers false (and leaves no file) when it failed or holds no frame.
    bool finish(uint64_t end, std::string* error);

    void abandon();
    bool recording() const { return active_; }
    const std::string& path() const { return path_; }
    int frames() const { return file_.frames(); }

private:
    bool flush(uint64_t until, std::string* error);
    void convert(const VisibleScreen& screen);

    Options options_;
    std::string path_;
    bool active_ = false;
    bool failed_ = false;
    bool size_known_ = false;
    bool size_changed_ = false;
    int mode_width_ = 0, mode_height_ = 0;
    int out_width_ = 0, out_height_ = 0;
    uint64_t first_ = 0;               // presentation number of the first frame
    bool have_pending_ = false;
    uint64_t pending_k_ = 0;           // the frame not yet written: when it came...
    std::vector<uint8_t> pending_;     // ...its pixels at the output size...
    std::vector<uint8_t> pending_rgb_; // ...and its colours
    std::vector<uint8_t> next_;
    std::vector<uint8_t> next_rgb_;
    GifFile file_;
};
