// MP4 and WebM recordings with FFmpeg's libraries: libswscale turns each paletted frame into
// YUV 4:2:0, libavcodec encodes it (libx264, libvpx-vp9), libavformat muxes the packets into
// memory (MP4 goes back to fill in sizes when it ends), and the finished file is written as
// one output file.
#include "frontends/common/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "frontends/common/gif_encoder.h"
#include "frontends/common/output_file.h"

// Keeps one recording in memory from open to finish, and only a finished one is written out. The
// factory checks the format and quality; the encoder object then expects open, add for each frame
// in order, and finish. Adding a frame converts it into a reused picture, sends it to the codec
// and at once drains the ready packets into the muxer, whose callbacks grow the memory file.
// Durations wait in a map until their packets appear. A failure reported after the output has been
// opened tears everything down, so later calls answer "not open" until open succeeds again.
bool video_recording_built() { return true; }

namespace {

// The muxer's output: a file in memory it may write, read and seek in.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

// Copies at most what is left after the position. A position at or past the end counts as nothing
// left and gives AVERROR_EOF rather than 0, as libavformat expects from a read callback.
int memory_read(void* opaque, uint8_t* buffer, int size) {
    MemoryFile& file = *static_cast<MemoryFile*>(opaque);
    size_t n = std::min(size_t(size), file.bytes.size() - std::min(file.at, file.bytes.size()));
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buffer, file.bytes.data() + file.at, n);
    file.at += n;
    return int(n);
}

// libavformat 61 hands the bytes to write as const; before, as they are.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const uint8_t*;
#else
using WrittenBytes = uint8_t*;
#endif

int memory_write(void* opaque, WrittenBytes buffer, int size) {
    MemoryFile& file = *static_cast<MemoryFile*>(opaque);
    // Grows only when the write passes the end, so going back to fill in a size overwrites bytes
    // in place. With 100 bytes held, writing 8 at 40 keeps 100, while writing 8 at 96 makes it
    // 104. After a seek beyond the end, the resize fills the gap with zeros.
    if (file.at + size_t(size) > file.bytes.size()) file.bytes.resize(file.at + size_t(size));
    std::memcpy(file.bytes.data() + file.at, buffer, size_t(size));
    file.at += size_t(size);
    return size;
}

// AVSEEK_SIZE is a question about the length and must leave the position alone, so it is answered
// before any seeking. AVSEEK_FORCE is only a hint and is masked off first, or the comparisons of
// `whence` would miss. A target before the start is refused; one past the end is accepted.
int64_t memory_seek(void* opaque, int64_t offset, int whence) {
    MemoryFile& file = *static_cast<MemoryFile*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(file.bytes.size());
    int64_t base = whence == SEEK_CUR ? int64_t(file.at) : whence == SEEK_END ? int64_t(file.bytes.size()) : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    if (base + offset < 0) return AVERROR(EINVAL);
    file.at = size_t(base + offset);
    return int64_t(file.at);
}

std::string av_error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

class VideoEncoder : public FrameEncoder {
public:
    VideoEncoder(VideoFormat format, int crf) : format_(format), crf_(crf) {}
    ~VideoEncoder() override { abandon(); }

    // The frames a GIF of the recording keeps, so that the two show the same pictures.
    int min_frame_cs() const override { return GIF_MIN_DELAY_CS; }

    bool open(const std::string& path, int width, int height, int presentations_per_second,
              std::string* error) override {
        // Drops whatever an earlier recording still holds, so the steps below start from null
        // pointers and an empty memory file.
        abandon();
        path_ = path;
        if (!output_.open(path, error)) return false;
        // The libraries' own reports (the encoder's statistics at its end) only when they fail.
        av_log_set_level(AV_LOG_ERROR);
        width_ = width;
        height_ = height;
        // 4:2:0 needs even sides: the last column and row are repeated into the padding.
        coded_width_ = width + (width & 1);
        coded_height_ = height + (height & 1);

        const bool mp4 = format_ == VideoFormat::MP4;
        const AVCodec* codec = avcodec_find_encoder_by_name(mp4 ? "libx264" : "libvpx-vp9");
        // The named encoders are preferred; failing those, whichever encoder the libraries have
        // for the same codec will do.
        if (codec == nullptr) codec = avcodec_find_encoder(mp4 ? AV_CODEC_ID_H264 : AV_CODEC_ID_VP9);
        if (codec == nullptr) return fail(mp4 ? "no H.264 encoder in FFmpeg's libraries" : "no VP9 encoder in FFmpeg's libraries", error);
        int code = avformat_alloc_output_context2(&format_context_, nullptr, mp4 ? "mp4" : "webm", nullptr);
        if (code < 0 || format_context_ == nullptr) return fail("cannot make the container: " + av_error_text(code), error);

        const int io_size = 1 << 16;
        uint8_t* io_buffer = static_cast<uint8_t*>(av_malloc(io_size));
        // The callbacks receive the address of `memory_`, so this object must stay where it is
        // while `io_` exists. Once the context is made, the buffer belongs to it and is freed
        // through it in release().
        io_ = io_buffer ? avio_alloc_context(io_buffer, io_size, 1, &memory_, memory_read, memory_write, memory_seek)
                        : nullptr;
        if (io_ == nullptr) {
            av_free(io_buffer);
            return fail("out of memory", error);
        }
        format_context_->pb = io_;
        // Marks the I/O context as the caller's own, so libavformat does not close it; release()
        // frees it.
        format_context_->flags |= AVFMT_FLAG_CUSTOM_IO;

        stream_ = avformat_new_stream(format_context_, nullptr);
        codec_context_ = avcodec_alloc_context3(codec);
        if (stream_ == nullptr || codec_context_ == nullptr) return fail("out of memory", error);
        // Time in presentations: a frame's start is its timestamp, exactly.
        const int stride = record_stride(presentations_per_second, min_frame_cs());
        codec_context_->time_base = AVRational{1, presentations_per_second};
        codec_context_->framerate = AVRational{presentations_per_second, stride};
        codec_context_->width = coded_width_;
        codec_context_->height = coded_height_;
        codec_context_->pix_fmt = AV_PIX_FMT_YUV420P;
        // Frames arrive `stride` presentations apart, so ten seconds hold 10 * rate / stride of
        // them: at 60 per second and a stride of 2, 300 frames. The maximum keeps the interval at
        // 1 or more when the rate is very low.
        codec_context_->gop_size = std::max(1, 10 * presentations_per_second / stride);   // a key frame every 10 s
        // swscale's conversion below: BT.601 with the video range of 16 to 235.
        codec_context_->colorspace = AVCOL_SPC_SMPTE170M;
        codec_context_->color_primaries = AVCOL_PRI_SMPTE170M;
        codec_context_->color_trc = AVCOL_TRC_SMPTE170M;
        codec_context_->color_range = AVCOL_RANGE_MPEG;
        // Containers such as MP4 keep the codec's headers once in the file header instead of in
        // the packets. The encoder has to know this before it is opened.
        if (format_context_->oformat->flags & AVFMT_GLOBALHEADER) codec_context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* settings = nullptr;
        av_dict_set_int(&settings, "crf", crf_, 0);
        if (mp4) {
            av_dict_set(&settings, "preset", "medium", 0);
        } else {
            codec_context_->bit_rate = 0;   // constant quality alone
            av_dict_set(&settings, "deadline", "good", 0);
            av_dict_set(&settings, "cpu-used", "4", 0);
            av_dict_set(&settings, "row-mt", "1", 0);
        }
        code = avcodec_open2(codec_context_, codec, &settings);
        // avcodec_open2 leaves the entries it did not use in the dictionary, which still belongs
        // to this function, so it is freed whether or not the opening succeeded.
        av_dict_free(&settings);
        if (code < 0) return fail("cannot start the encoder: " + av_error_text(code), error);
        code = avcodec_parameters_from_context(stream_->codecpar, codec_context_);
        if (code < 0) return fail("cannot describe the stream: " + av_error_text(code), error);
        // Only a request: avformat_write_header may replace the stream's time base with one the
        // container uses, which is why drain() rescales every packet.
        stream_->time_base = codec_context_->time_base;
        stream_->avg_frame_rate = codec_context_->framerate;
        code = avformat_write_header(format_context_, nullptr);
        if (code < 0) return fail("cannot write the header: " + av_error_text(code), error);

        // Source and target have the same size, so this converts the pixel format and does not
        // resize.
        scaler_ = sws_getContext(coded_width_, coded_height_, AV_PIX_FMT_PAL8, coded_width_, coded_height_,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        picture_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (scaler_ == nullptr || picture_ == nullptr || packet_ == nullptr) return fail("out of memory", error);
        // av_frame_get_buffer works out the planes from the format and size, so these are set
        // first.
        picture_->format = AV_PIX_FMT_YUV420P;
        picture_->width = coded_width_;
        picture_->height = coded_height_;
        code = av_frame_get_buffer(picture_, 0);
        if (code < 0) return fail("out of memory", error);
        indices_.assign(size_t(coded_width_) * size_t(coded_height_), 0);
        return true;
    }

    bool add(const EncoderFrame& frame, std::string* error) override {
        if (codec_context_ == nullptr) return fail("not open", error);
        // The indices, padded to the coded size, and the palette as PAL8 has it: 32-bit
        // native-endian ARGB.
        for (int y = 0; y < coded_height_; y++) {
            // The row below the picture takes the last real row again: with 201 rows coded as 202,
            // y = 201 reads row 200. The line after the copy does the same for an odd width's
            // extra column.
            const uint8_t* row = frame.pixels + size_t(std::min(y, height_ - 1)) * size_t(width_);
            uint8_t* to = indices_.data() + size_t(y) * size_t(coded_width_);
            std::memcpy(to, row, size_t(width_));
            if (coded_width_ > width_) to[width_] = row[width_ - 1];
        }
        uint32_t palette[256];
        for (int c = 0; c < 256; c++) {
            palette[c] = 0xFF000000u | uint32_t(frame.rgb[3 * c]) << 16 | uint32_t(frame.rgb[3 * c + 1]) << 8 |
                         uint32_t(frame.rgb[3 * c + 2]);
        }
        // The encoder may still hold a reference to the previous picture's planes. This gives the
        // frame fresh buffers in that case, so that converting the next picture does not alter one
        // waiting to be encoded.
        int code = av_frame_make_writable(picture_);
        if (code < 0) return fail("out of memory", error);
        // For PAL8, swscale takes the indices as the first plane and the 256 colours as the
        // second; the palette has no rows, hence its stride of 0.
        const uint8_t* source[4] = {indices_.data(), reinterpret_cast<const uint8_t*>(palette), nullptr, nullptr};
        const int source_stride[4] = {coded_width_, 0, 0, 0};
        sws_scale(scaler_, source, source_stride, 0, coded_height_, picture_->data, picture_->linesize);
        picture_->pts = int64_t(frame.start);
        // Kept by timestamp because packets can come out several frames later and in another order
        // than the frames went in.
        durations_[picture_->pts] = int64_t(frame.end - frame.start);
        code = avcodec_send_frame(codec_context_, picture_);
        if (code < 0) return fail("cannot encode a frame: " + av_error_text(code), error);
        frames_++;
        return drain(error);
    }

    bool finish(std::string* error) override {
        if (codec_context_ == nullptr) return fail("not open", error);
        // A null frame tells the encoder that no more follow, so the drain below gets the packets
        // it was holding back and runs until AVERROR_EOF.
        int code = avcodec_send_frame(codec_context_, nullptr);
        if (code < 0) return fail("cannot end the encoding: " + av_error_text(code), error);
        if (!drain(error)) return false;
        code = av_write_trailer(format_context_);
        if (code < 0) return fail("cannot end the file: " + av_error_text(code), error);
        // The tail of the file may still sit in the I/O buffer; flushing passes it to memory_write
        // before the bytes are taken. They must also be written before release(), which empties
        // `memory_`.
        avio_flush(io_);
        bool written = output_.write(memory_.bytes.data(), memory_.bytes.size()) && output_.commit(error);
        if (!written && error && error->empty()) *error = output_.failure();
        release();
        if (!written) output_.abandon();
        return written;
    }

    void abandon() override {
        release();
        output_.abandon();
    }

    int frames() const override { return frames_; }

private:
    // Every packet the encoder has ready goes to the muxer, lasting as long as its frame.
    bool drain(std::string* error) {
        for (;;) {
            int code = avcodec_receive_packet(codec_context_, packet_);
            // EAGAIN means the encoder wants another frame, EOF that it has been flushed; both end
            // the loop normally. Emptying it after each frame leaves it ready to accept the next.
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return fail("cannot encode a frame: " + av_error_text(code), error);
            auto duration = durations_.find(packet_->pts);
            if (duration != durations_.end()) {
                packet_->duration = duration->second;
                durations_.erase(duration);
            }
            // Turns timestamps and duration from presentations into the container's units. In a
            // stream counted in milliseconds, presentation 30 at 60 per second becomes 500.
            av_packet_rescale_ts(packet_, codec_context_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            code = av_interleaved_write_frame(format_context_, packet_);
            av_packet_unref(packet_);
            if (code < 0) return fail("cannot write a frame: " + av_error_text(code), error);
        }
    }

    // Ends the whole recording, not just the failing step: memory and output are given up, and
    // `codec_context_` becomes null. Returns false so that callers can return its result directly.
    bool fail(const std::string& why, std::string* error) {
        if (error) *error = "cannot write " + path_ + ": " + why;
        abandon();
        return false;
    }

    void release() {
        sws_freeContext(scaler_);
        scaler_ = nullptr;
        av_frame_free(&picture_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_context_);
        if (format_context_) avformat_free_context(format_context_);
        format_context_ = nullptr;
        stream_ = nullptr;
        // Frees the buffer through the context because libavformat may have replaced the one
        // allocated in open(). It goes before the context, which does not free it itself.
        if (io_) av_freep(&io_->buffer);
        avio_context_free(&io_);
        memory_ = MemoryFile{};
        durations_.clear();
    }

    VideoFormat format_;
    int crf_;
    std::string path_;
    OutputFile output_;
    MemoryFile memory_;
    AVFormatContext* format_context_ = nullptr;
    AVIOContext* io_ = nullptr;
    // Belongs to `format_context_` and is freed with it, so release() only clears the pointer.
    AVStream* stream_ = nullptr;
    // Null means not open; add() and finish() test this.
    AVCodecContext* codec_context_ = nullptr;
    SwsContext* scaler_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::map<int64_t, int64_t> durations_;   // by timestamp: how long each frame sent shows
    std::vector<uint8_t> indices_;
    int width_ = 0, height_ = 0, coded_width_ = 0, coded_height_ = 0;
    int frames_ = 0;
};

}  // namespace

// Only checks and constructs; the output file is not touched until open(). The limit depends on
// the name's format: 55 is accepted for WebM but refused for MP4. A `crf` of 0 passes the check
// and is then replaced by 18 for MP4 or 30 for WebM, so the encoder never receives 0 from here.
std::unique_ptr<FrameEncoder> make_video_encoder(const std::string& path, int crf, std::string* error) {
    VideoFormat format = video_format_of(path);
    int highest = format == VideoFormat::MP4 ? 51 : VIDEO_MAX_CRF;
    if (format == VideoFormat::NONE || crf < 0 || crf > highest) {
        if (error) *error = "cannot record " + path + ": " + (format == VideoFormat::NONE ? "not an MP4 or WebM name" : "quality beyond the format's range");
        return nullptr;
    }
    if (crf == 0) crf = format == VideoFormat::MP4 ? VIDEO_DEFAULT_CRF_MP4 : VIDEO_DEFAULT_CRF_WEBM;
    return std::make_unique<VideoEncoder>(format, crf);
}
