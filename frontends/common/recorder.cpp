// Recordings: which presentations are kept and for how long, the 4:3 shape, the chosen width.
#include "frontends/common/recorder.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "frontends/common/aspect.h"
#include "frontends/common/gif_encoder.h"
#include "frontends/common/video_encoder.h"
#include "frontends/common/picture_scale.h"
#include "frontends/common/png_image.h"
#include "platform/video.h"

// Turns a stream of presented screens into the frames of one recording. The encoder is chosen by
// the file's name, and each kept screen is converted to the output size and held back as the
// pending frame, because its end is known only when the next one is kept or the recording
// finishes. Calls run start, add with rising numbers, then finish or abandon; the file is opened
// only when the first frame is handed over.
int record_stride(int presentations_per_second, int min_frame_cs) {
    // At 60 a second and a shortest time of 2, (120 + 99) / 100 gives 2; a shortest time of 0
    // gives 0, which is raised to 1.
    int rate = std::clamp(presentations_per_second, 1, RECORD_MAX_RATE_HZ);
    // The smallest n with n / rate >= min_frame_cs / 100.
    return std::max(1, (std::max(min_frame_cs, 0) * rate + 99) / 100);
}

// Adding half the divisor before the integer division rounds to the nearest. At 60 a second, k = 2
// gives 460 / 120 = 3 and k = 4 gives 860 / 120 = 7. Each time is computed from k itself, so
// rounding errors do not add up.
uint64_t record_time_cs(uint64_t k, int presentations_per_second) {
    uint64_t rate = uint64_t(std::clamp(presentations_per_second, 1, RECORD_MAX_RATE_HZ));
    return (k * 200 + rate) / (2 * rate);
}

VideoFormat video_format_of(const std::string& path) {
    auto ends_with = [&](const char* ending) {
        size_t n = std::strlen(ending);
        if (path.size() < n) return false;
        // Only the path's side is lowered, so the endings passed in must be lower case.
        for (size_t i = 0; i < n; i++) {
            if (std::tolower(static_cast<unsigned char>(path[path.size() - n + i])) != ending[i]) return false;
        }
        return true;
    };
    if (ends_with(".mp4")) return VideoFormat::MP4;
    if (ends_with(".webm")) return VideoFormat::WEBM;
    return VideoFormat::NONE;
}

std::string recording_unavailable(const std::string& path) {
    if (video_format_of(path) != VideoFormat::NONE) return video_recording_built() ? "" : VIDEO_NOT_BUILT;
    return gif_recording_built() ? "" : GIF_NOT_BUILT;
}

std::unique_ptr<FrameEncoder> make_recording_encoder(const std::string& path, int video_crf, std::string* error) {
    if (video_format_of(path) != VideoFormat::NONE) return make_video_encoder(path, video_crf, error);
    return make_gif_encoder(error);
}

bool Recorder::start(const std::string& path, const Options& options, std::string* error) {
    // An earlier recording is dropped before the new encoder is made, so it is gone even when this
    // start fails.
    abandon();
    std::unique_ptr<FrameEncoder> encoder = make_recording_encoder(path, options.video_crf, error);
    if (!encoder) return false;
    return start(path, options, std::move(encoder), error);
}

// The encoder must not be null: its shortest frame time is asked for here to set the stride.
bool Recorder::start(const std::string& path, const Options& options, std::unique_ptr<FrameEncoder> encoder,
                     std::string* error) {
    abandon();
    if (options.presentations_per_second < 1 || options.presentations_per_second > RECORD_MAX_RATE_HZ ||
        options.width < 0 || options.width > 65535) {
        if (error) *error = "cannot record " + path + ": rate or width out of range";
        return false;
    }
    options_ = options;
    encoder_ = std::move(encoder);
    path_ = path;
    stride_ = record_stride(options.presentations_per_second, encoder_->min_frame_cs());
    active_ = true;
    failed_ = false;
    opened_ = false;
    size_known_ = false;
    size_changed_ = false;
    have_pending_ = false;
    return true;
}

// Fills next_ and next_rgb_ only, since the pending frame is still to be written when this runs.
void Recorder::convert(const VisibleScreen& screen) {
    // The screen at 4:3 (unless native), then at the chosen width.
    const uint8_t* source = screen.pixels.data();
    int width = screen.width, height = screen.height;
    std::vector<uint8_t> shaped;
    int shaped_height = options_.native ? height : display_height(width);
    if (shaped_height != height && shaped_height > 0) {
        shaped.resize(size_t(width) * size_t(shaped_height));
        for (int y = 0; y < shaped_height; y++) {
            std::memcpy(&shaped[size_t(y) * size_t(width)],
                        source + size_t(display_source_row(y, height, shaped_height)) * size_t(width),
                        size_t(width));
        }
        source = shaped.data();
        height = shaped_height;
    }
    next_rgb_.resize(768);
    dac_to_rgb(screen.dac, next_rgb_.data());
    // At an unchanged size the indices are copied as they are; otherwise the picture is scaled in
    // colour and matched back to this same palette.
    if (out_width_ == width && out_height_ == height) {
        next_.assign(source, source + size_t(width) * size_t(height));
    } else {
        next_ = picture_nearest_indices(
            picture_scale_rgba(source, width, height, next_rgb_.data(), -1, out_width_, out_height_),
            next_rgb_.data());
    }
}

bool Recorder::add(uint64_t k, const VisibleScreen& screen, std::string* error) {
    // After a failure this still answers true: the call that failed has already given the reason,
    // and finish will answer false.
    if (!active_ || failed_ || size_changed_) return true;
    if (screen.width <= 0 || screen.height <= 0 ||
        screen.pixels.size() < size_t(screen.width) * size_t(screen.height)) {
        return true;
    }
    // The first usable screen fixes the output size and the zero of the recording's time.
    if (!size_known_) {
        size_known_ = true;
        mode_width_ = screen.width;
        mode_height_ = screen.height;
        int shaped_height = options_.native ? screen.height : display_height(screen.width);
        if (shaped_height <= 0) shaped_height = screen.height;
        out_width_ = options_.width > 0 ? options_.width : screen.width;
        // Half the screen's width is added to round to the nearest: a shape of 320 x 240 at width
        // 500 gives (120000 + 160) / 320 = 375.
        out_height_ = std::max(1, int((int64_t(shaped_height) * out_width_ + screen.width / 2) / screen.width));
        first_ = k;
    } else if (screen.width != mode_width_ || screen.height != mode_height_) {
        size_changed_ = true;
        return true;
    }
    if (k < first_) return true;
    // The difference is unsigned, so k must not fall below the pending number. With a stride of 2,
    // presentation 1 is dropped and 2 ends the frame begun at 0.
    if (have_pending_ && k - pending_k_ < uint64_t(stride_)) return true;   // dropped: too soon

    convert(screen);
    if (have_pending_ && !flush(k, error)) return false;
    // Swapped only after the old frame is written; the old buffers become the space for the next
    // conversion.
    pending_.swap(next_);
    pending_rgb_.swap(next_rgb_);
    pending_k_ = k;
    have_pending_ = true;
    return true;
}

// Hands the pending frame to the encoder, shown until presentation `until`.
bool Recorder::flush(uint64_t until, std::string* error) {
    if (!opened_) {
        if (!encoder_->open(path_, out_width_, out_height_, options_.presentations_per_second, error)) {
            failed_ = true;
            return false;
        }
        opened_ = true;
    }
    EncoderFrame frame;
    frame.pixels = pending_.data();
    frame.rgb = pending_rgb_.data();
    // Times count from the first frame: with first_ at 100, a frame pending since 102 and ended by
    // 104 runs from 2 to 4.
    frame.start = pending_k_ - first_;
    frame.end = until - first_;
    frame.start_cs = record_time_cs(frame.start, options_.presentations_per_second);
    frame.end_cs = record_time_cs(frame.end, options_.presentations_per_second);
    if (!encoder_->add(frame, error)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool Recorder::finish(uint64_t end, std::string* error) {
    if (!active_) return false;
    // Cleared first, so a second finish answers false without touching the encoder.
    active_ = false;
    bool ok = !failed_;
    if (ok && !have_pending_) {
        if (error) *error = "nothing recorded for " + path_ + ": no frame was presented";
        ok = false;
    }
    // The last frame lasts at least one presentation, even when `end` is not past its start.
    if (ok) ok = flush(std::max(end, pending_k_ + 1), error);
    if (ok) ok = encoder_->finish(error);
    if (!ok) encoder_->abandon();
    have_pending_ = false;
    return ok;
}

// The encoder object is kept, so frames() can still ask it for its count.
void Recorder::abandon() {
    active_ = false;
    have_pending_ = false;
    if (encoder_) encoder_->abandon();
}
