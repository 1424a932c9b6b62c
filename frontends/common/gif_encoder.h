// Animated GIFs, the recorder's GIF encoder: one global palette (the first frame's colours),
// each frame stored as the rectangle that changed since the frame before it, with a
// transparent index where pixels stayed the same, LZW-compressed by giflib. This file's .cpp
// is the only one that uses giflib; a build without it links no_gif_encoder.cpp instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/common/output_file.h"
#include "frontends/common/recorder.h"

// Whether this build writes GIFs. A build without giflib has no GIF encoder: every recording
// fails at its start with GIF_NOT_BUILT, and the front ends refuse to record up front with the
// same words.
bool gif_recording_built();
constexpr const char* GIF_NOT_BUILT = "this build has no GIF recording (it was built without giflib)";

// Viewers slow down GIF delays under 2/100 s: the shortest frame time of a GIF recording.
constexpr int GIF_MIN_DELAY_CS = 2;

// The GIF encoder for the recorder, or none (with GIF_NOT_BUILT in `error`) without giflib.
std::unique_ptr<FrameEncoder> make_gif_encoder(std::string* error);

// ---- One GIF file -----------------------------------------------------------------------------
// Frames of the canvas's full size in, the changed rectangle out. Written as one output file
// (output_file.h): nothing is under PATH until finish.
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
    OutputFile output_;
    std::string path_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> global_rgb_;
    std::vector<uint8_t> shown_;       // the canvas as a viewer shows it after the last frame
    std::vector<uint8_t> shown_rgb_;   // the colours it was drawn with
    std::vector<uint8_t> rows_;        // the rectangle being written
    int frames_ = 0;
};
