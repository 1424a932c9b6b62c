// Reads an MP4 or WebM recording back through FFmpeg's libraries: every frame as 8-bit RGB
// (converted as the file's colour tags say), with its time, and the PSNR of a frame against a
// picture of palette indices.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Decodes the video stream of a recording from start to end and measures how far a frame lies from
// the picture it should show. video_decode fills a DecodedVideo, whose rgb entries can then go to
// video_psnr one at a time. times_s and rgb grow together, so one index names the same frame in
// both, while width and height are those of the last frame decoded. Read ok first: it is true once
// at least one frame came out, and otherwise error says which stage failed.
struct DecodedVideo {
    bool ok = false;
    std::string error;
    std::string codec;                    // "h264", "vp9"
    int width = 0, height = 0;
    double duration_s = 0.0;              // the container's
    std::vector<double> times_s;          // each frame's presentation time
    std::vector<std::vector<uint8_t>> rgb;   // each frame, width x height x 3
};

// After the file is open, every path runs through the clean-up at the end. The pointers start as
// null because the FFmpeg free functions accept that, whichever stage was reached.
inline DecodedVideo video_decode(const std::string& path) {
    DecodedVideo out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        out.error = "cannot open " + path;
        return out;
    }
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    // Empties the decoder after each packet, since one packet may yield no frame or several. A
    // negative code ends the loop, whether the decoder wants more input or is finished.
    auto take = [&]() {
        for (;;) {
            int code = avcodec_receive_frame(decoder, frame);
            if (code < 0) return;
            out.width = frame->width;
            out.height = frame->height;
            // Reuses the converter while size and pixel format stay the same and builds a new one
            // when they change.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND,
                                          nullptr, nullptr, nullptr);
            std::vector<uint8_t> rgb(size_t(frame->width) * frame->height * 3);
            uint8_t* to[4] = {rgb.data(), nullptr, nullptr, nullptr};
            // Output rows are packed without padding, unlike the decoder's own, which follow
            // linesize.
            int to_stride[4] = {frame->width * 3, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, to, to_stride);
            out.rgb.push_back(std::move(rgb));
            // Timestamps count in units of the stream's time base: 512 at 1/12800 is 0.04 s.
            out.times_s.push_back(double(frame->best_effort_timestamp) * av_q2d(format->streams[stream]->time_base));
        }
    };
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    if (stream >= 0) {
        const AVCodecParameters* parameters = format->streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (decoder && avcodec_parameters_to_context(decoder, parameters) >= 0 && avcodec_open2(decoder, codec, nullptr) >= 0) {
            out.codec = avcodec_get_name(parameters->codec_id);
            out.duration_s = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0.0;
            while (av_read_frame(format, packet) >= 0) {
                // Packets of other streams are skipped, but each packet read must still be
                // released.
                if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) take();
                av_packet_unref(packet);
            }
            // The null packet tells the decoder that input has ended, so it gives up frames held
            // back for reordering. Without it the last frames could be missing.
            avcodec_send_packet(decoder, nullptr);
            take();
            out.ok = !out.rgb.empty();
            if (!out.ok) out.error = "no frames in " + path;
        } else {
            out.error = "cannot decode " + path;
        }
    } else {
        out.error = "no video stream in " + path;
    }
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return out;
}

// The PSNR in dB of `rgb` (width x height x 3) against `indices` through `palette` (768).
inline double video_psnr(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& indices,
                         const std::vector<uint8_t>& palette) {
    // rgb must hold three bytes for each index, and indices at least one pixel, since the mean
    // divides by their number.
    double squares = 0.0;
    for (size_t i = 0; i < indices.size(); i++) {
        for (int c = 0; c < 3; c++) {
            double d = double(rgb[3 * i + c]) - double(palette[3 * size_t(indices[i]) + c]);
            squares += d * d;
        }
    }
    double mse = squares / (3.0 * double(indices.size()));
    // Identical pictures would divide by zero, so they get a fixed 99. If every component is off
    // by 5, mse is 25 and the result about 34.2 dB.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
