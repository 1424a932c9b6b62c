// The console font as a plain table of glyphs, for a front end built without the PSF reader's
// libraries (the web page has no zlib): the native build writes the table from the PSF file
// and the page reads it back.
//
//   byte 0                  the glyph height, 1 to PSF_FONT_MAX_HEIGHT
//   256 x height bytes      the glyphs of code page 437's characters 0..255 in order, a byte a
//                           row, bit 7 the leftmost pixel (as ConsoleFont holds them)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/psf_font.h"

// The table of a loaded font (font.height must be 1..PSF_FONT_MAX_HEIGHT).
std::vector<uint8_t> font_table_bytes(const ConsoleFont& font);

// Reads a table back. On failure (a height out of range, a size that is not exactly the
// table's) says why in *error and leaves `font` unchanged.
bool font_table_parse(const uint8_t* data, size_t size, ConsoleFont& font, std::string* error);

// The same from a file, read whole (at most the largest table's size and one byte more).
bool font_table_load(const std::string& path, ConsoleFont& font, std::string* error);
