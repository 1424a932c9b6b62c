// The recorder of a build without giflib: every recording fails at its start, saying so, and
// nothing is ever written. The build links this file instead of gif_recorder.cpp.
#include "frontends/common/gif_recorder.h"

bool gif_recording_built() { return false; }

bool GifFile::open(const std::string&, int, int, const uint8_t*, std::string* error) {
    if (error) *error = GIF_NOT_BUILT;
    return false;
}

bool GifFile::put(const uint8_t*, const uint8_t*, int, std::string*) { return false; }

bool GifFile::finish(std::string*) { return false; }

void GifFile::abandon() {}

bool GifRecorder::start(const std::string&, const Options&, std::string* error) {
    if (error) *error = GIF_NOT_BUILT;
    return false;
}

bool GifRecorder::add(uint64_t, const VisibleScreen&, std::string*) { return true; }

bool GifRecorder::finish(uint64_t, std::string* error) {
    if (error) *error = GIF_NOT_BUILT;
    return false;
}

void GifRecorder::abandon() {}
