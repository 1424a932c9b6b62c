// The console font of the text screen: a PSF font file (version 1 or 2, gzip-compressed or
// plain, as the Debian console font packages ship them) turned into the 256 characters of code
// page 437, the character set of the PC's text mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The text screen's font: an 8 x 16 VGA-style font of the console fonts of console-setup-linux.
constexpr char PSF_CONSOLE_FONT[] = "/usr/share/consolefonts/Lat15-VGA16.psf.gz";

constexpr int PSF_FONT_MAX_HEIGHT = 32;          // rows per glyph the reader accepts
constexpr size_t PSF_FONT_MAX_FILE = 1u << 22;   // 4 MB: far beyond any console font

// One glyph per character byte 0..255 of code page 437, 8 pixels wide: row r of character c
// is glyphs[c][r], bit 7 the leftmost pixel. Characters the font has no glyph for are blank.
struct ConsoleFont {
    int height = 0;   // 0: no font loaded
    uint8_t glyphs[256][PSF_FONT_MAX_HEIGHT] = {};
};

// Reads a PSF file (gzip-compressed or not). On failure says why in *error and leaves `font`
// unchanged.
bool psf_font_load(const std::string& path, ConsoleFont& font, std::string* error);

// The same from the file's uncompressed bytes.
bool psf_font_parse(const uint8_t* data, size_t size, ConsoleFont& font, std::string* error);

// The Unicode character that code page 437 shows for byte `c` (0 for the control bytes below
// 0x20, which the font need not have).
uint32_t psf_cp437_unicode(uint8_t c);
