// Indexed PNG files of the screen: one byte per pixel through a 256-entry palette.
// Used by the headless runner's screenshots, the window's F12 and the map maker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height palette indices with `rgb` (768 bytes of 8-bit red, green, blue) as
// an 8-bit indexed PNG. On failure returns false and says why in *error.
bool png_write_indexed(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* rgb, std::string* error);

// Writes the visible screen: pixels through the DAC's 6-bit palette.
bool png_write_screen(const std::string& path, int width, int height, const uint8_t* pixels,
                      const uint8_t* dac, std::string* error);

// Writes width x height pixels of 8-bit red, green, blue, alpha as an RGBA PNG.
bool png_write_rgba(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error);

// Reads an 8-bit indexed PNG back: its indices and its palette (768 bytes, 8-bit values).
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rgb;
};
bool png_read_indexed(const std::string& path, IndexedImage& image, std::string* error);

// Reads any PNG as 8-bit red, green, blue, alpha (the window's icon); at most `max_side`
// pixels a side, larger pictures refused.
bool png_read_rgba(const std::string& path, int max_side, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string* error);
