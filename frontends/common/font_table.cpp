// The console font's glyph table: written from a loaded font, read back without zlib.
#include "frontends/common/font_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Converts a font to and from a flat byte table: one height byte, then 256 glyphs of that many
// bytes each. Loading reads the file into memory and leaves the checks on its contents to the
// parser, which touches the caller's font only once they have all passed.
constexpr size_t FONT_TABLE_MAX_SIZE = 1 + 256 * size_t(PSF_FONT_MAX_HEIGHT);
}  // namespace

std::vector<uint8_t> font_table_bytes(const ConsoleFont& font) {
    std::vector<uint8_t> table;
    // An unusable height gives an empty table, which font_table_parse refuses.
    if (font.height < 1 || font.height > PSF_FONT_MAX_HEIGHT) return table;
    table.reserve(1 + 256 * size_t(font.height));
    table.push_back(uint8_t(font.height));
    for (const auto& glyph : font.glyphs) table.insert(table.end(), glyph, glyph + font.height);
    return table;
}

bool font_table_parse(const uint8_t* data, size_t size, ConsoleFont& font, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (size == 0) return fail("the font table is empty");
    int height = data[0];
    if (height < 1 || height > PSF_FONT_MAX_HEIGHT) {
        return fail("the font table's glyph height " + std::to_string(height) + " is not 1 to " +
                    std::to_string(PSF_FONT_MAX_HEIGHT));
    }
    size_t expected = 1 + 256 * size_t(height);
    // The size must match exactly, which keeps the copies below inside the data: a height of 8
    // needs 1 + 256 * 8 = 2049 bytes.
    if (size != expected) {
        return fail("the font table has " + std::to_string(size) + " bytes, not the " +
                    std::to_string(expected) + " of 256 glyphs of " + std::to_string(height) + " rows");
    }
    ConsoleFont read;
    read.height = height;
    for (int c = 0; c < 256; c++) std::memcpy(read.glyphs[c], data + 1 + size_t(c) * size_t(height), size_t(height));
    font = read;
    return true;
}

bool font_table_load(const std::string& path, ConsoleFont& font, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The spare byte lets an overlong file show itself: cut at the largest table's size, it could
    // pass the parser's size check.
    std::vector<uint8_t> data(FONT_TABLE_MAX_SIZE + 1);
    size_t size = std::fread(data.data(), 1, data.size(), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        if (error) *error = path + ": could not be read";
        return false;
    }
    if (!font_table_parse(data.data(), size, font, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return true;
}
