// Paletted pictures at another size: for recordings narrower than the screen and for
// thumbnails.
#pragma once

#include <cstdint>
#include <vector>

// Each output pixel is the average of the source pixels its area covers (area-weighted box
// filter), as 8-bit red, green, blue, alpha; source pixels are palette indices through `rgb`
// (8-bit), and those equal to `transparent` (-1: none) count as fully transparent.
std::vector<uint8_t> picture_scale_rgba(const uint8_t* pixels, int width, int height, const uint8_t* rgb,
                                        int transparent, int out_width, int out_height);

// The palette index nearest to each opaque pixel of `rgba` (squared distance in RGB).
std::vector<uint8_t> picture_nearest_indices(const std::vector<uint8_t>& rgba, const uint8_t* rgb);
