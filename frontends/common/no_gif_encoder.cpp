// The GIF side of a build without giflib: there is no GIF encoder, so every recording fails
// at its start, saying so, and nothing is ever written. The build links this file instead of
// gif_encoder.cpp.
#include "frontends/common/gif_encoder.h"

bool gif_recording_built() { return false; }

std::unique_ptr<FrameEncoder> make_gif_encoder(std::string* error) {
    if (error) *error = GIF_NOT_BUILT;
    return nullptr;
}
