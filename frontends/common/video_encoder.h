// Video recordings, the recorder's second encoder: MP4 (H.264) and WebM (VP9) through FFmpeg's
// libraries (libavcodec, libavformat, libswscale). Each frame's palette goes to swscale with
// the frame, which converts the 256 colours once and the indices through them to YUV 4:2:0;
// the frames are those a GIF of the recording keeps, stamped with their exact presentation
// times. This file's .cpp is the only one that uses FFmpeg; a build without it
// (GLINTORB_VIDEO off) links no_video_encoder.cpp instead.
#pragma once

#include <memory>
#include <string>

#include "frontends/common/recorder.h"

// Whether this build writes MP4 and WebM recordings.
bool video_recording_built();
constexpr const char* VIDEO_NOT_BUILT =
    "this build has no MP4 or WebM recording (it was built without FFmpeg's libraries)";

// The quality: the encoder's constant rate factor, lower is better and larger. 0 takes the
// format's default, chosen so that a turntable is a tenth (MP4) or a fifth (WebM) of its GIF
// with every frame above 35 dB PSNR.
constexpr int VIDEO_DEFAULT_CRF_MP4 = 18;    // H.264: 1 to 51
constexpr int VIDEO_DEFAULT_CRF_WEBM = 30;   // VP9: 1 to 63
constexpr int VIDEO_MAX_CRF = 63;

// The encoder for PATH's format with `crf` (0: the default), or none with the reason in
// `error` (VIDEO_NOT_BUILT in a build without FFmpeg, or a CRF beyond the format's range).
std::unique_ptr<FrameEncoder> make_video_encoder(const std::string& path, int crf, std::string* error);
