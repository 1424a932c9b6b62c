// Screens for the recordings' tests: a picture that differs from one presentation to the next.
#pragma once

#include "platform/video.h"

// A presentation of `width` x `height` with a bar at column k, and the DAC's grey ramp.
inline VisibleScreen bar_screen(int width, int height, int k) {
    VisibleScreen s;
    s.width = width;
    s.height = height;
    s.pixels.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; y++) {
        s.pixels[size_t(y) * size_t(width) + size_t(k % width)] = uint8_t(1 + y % 250);
    }
    for (int i = 0; i < 256; i++) s.dac[3 * i] = s.dac[3 * i + 1] = s.dac[3 * i + 2] = uint8_t(i / 4);
    return s;
}
