// The video side of a build without FFmpeg's libraries: there is no MP4 or WebM encoder, so a
// recording to such a name fails at its start, saying so, and the front ends refuse it up
// front with the same words. The build links this file instead of video_encoder.cpp.
#include "frontends/common/video_encoder.h"

bool video_recording_built() { return false; }

std::unique_ptr<FrameEncoder> make_video_encoder(const std::string&, int, std::string* error) {
    if (error) *error = VIDEO_NOT_BUILT;
    return nullptr;
}
