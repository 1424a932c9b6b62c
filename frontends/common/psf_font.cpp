// PSF font files: the header, the glyph bitmaps and the Unicode table that says which
// characters each glyph draws; zlib reads the gzip compression, iconv names code page 437's
// characters.
#include "frontends/common/psf_font.h"

#include <iconv.h>
#include <zlib.h>

#include <map>
#include <vector>

namespace {

// Turns a PSF console font into one glyph for each of the 256 bytes of code page 437. Loading
// unpacks the whole file into memory and hands it to the parser, which checks the header and reads
// the Unicode table into a map from character to glyph number. Each code page byte is then
// translated to Unicode and looked up there. The two PSF versions differ in header and table
// encoding and share the steps after that. The result is built aside and copied out last, so a
// failure leaves the caller's font as it was.
constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint8_t PSF1_MODE_512 = 0x01;        // 512 glyphs instead of 256
constexpr uint8_t PSF1_MODE_HAS_TABLE = 0x02;  // a Unicode table follows the glyphs
constexpr uint8_t PSF1_MODE_HAS_SEQUENCES = 0x04;
constexpr uint16_t PSF1_SEPARATOR = 0xFFFF;    // ends one glyph's entry
constexpr uint16_t PSF1_START_SEQUENCE = 0xFFFE;

constexpr uint8_t PSF2_MAGIC[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t PSF2_HAS_TABLE = 0x01;
constexpr uint8_t PSF2_SEPARATOR = 0xFF;
constexpr uint8_t PSF2_START_SEQUENCE = 0xFE;
constexpr uint32_t PSF2_MAX_GLYPHS = 65536;

// Assembles the bytes lowest first whatever the host's byte order: 20 00 00 00 in hex gives 32.
uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Returns false so that a caller can report and leave in one statement; error may be null.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Which glyph draws each Unicode character; the first glyph that names it wins.
using UnicodeMap = std::map<uint32_t, uint32_t>;

// PSF1's table: per glyph, 16-bit characters up to 0xFFFF; after 0xFFFE come sequences of
// combining characters, which a text screen cannot show and which are skipped.
bool read_psf1_table(const uint8_t* p, size_t size, uint32_t glyphs, UnicodeMap& map) {
    size_t at = 0;
    for (uint32_t glyph = 0; glyph < glyphs; glyph++) {
        bool in_sequence = false;
        for (;;) {
            // Each glyph's entry must end with a separator, so running out of bytes first means a
            // damaged table.
            if (at + 2 > size) return false;
            uint16_t u = uint16_t(p[at] | p[at + 1] << 8);
            at += 2;
            if (u == PSF1_SEPARATOR) break;
            // The flag holds until the separator, so single characters count only before the first
            // sequence. emplace keeps an existing entry, which lets the first glyph win.
            if (u == PSF1_START_SEQUENCE) in_sequence = true;
            else if (!in_sequence) map.emplace(u, glyph);
        }
    }
    return true;
}

// Decodes one UTF-8 character at p[at]; false for a malformed one.
bool read_utf8(const uint8_t* p, size_t size, size_t& at, uint32_t& u) {
    // The caller must have checked that at is below size.
    uint8_t lead = p[at];
    // The lead byte's high bits give the number of bytes that follow; a continuation byte or 0xF8
    // and above gives -1.
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || at + 1 + size_t(extra) > size) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
    // E2 94 80 starts with 2, then becomes 0x94 and finally 0x2500.
    u = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; i++) {
        uint8_t next = p[at + size_t(i)];
        if ((next & 0xC0) != 0x80) return false;
        u = u << 6 | (next & 0x3F);
    }
    at += 1 + size_t(extra);
    return true;
}

// PSF2's table: per glyph, UTF-8 characters up to 0xFF; sequences after 0xFE are skipped.
bool read_psf2_table(const uint8_t* p, size_t size, uint32_t glyphs, UnicodeMap& map) {
    size_t at = 0;
    for (uint32_t glyph = 0; glyph < glyphs; glyph++) {
        bool in_sequence = false;
        for (;;) {
            if (at >= size) return false;
            // 0xFF and 0xFE cannot occur in UTF-8, so testing for them before decoding is
            // unambiguous.
            if (p[at] == PSF2_SEPARATOR) {
                at++;
                break;
            }
            if (p[at] == PSF2_START_SEQUENCE) {
                in_sequence = true;
                at++;
                continue;
            }
            uint32_t u = 0;
            if (!read_utf8(p, size, at, u)) return false;
            if (!in_sequence) map.emplace(u, glyph);
        }
    }
    return true;
}

// Code page 437's characters through iconv, once.
struct Cp437 {
    uint32_t unicode[256] = {};
    Cp437() {
        // 0x7F and the control bytes are left at 0, which the parser takes as no character.
        for (int c = 0x20; c < 0x7F; c++) unicode[c] = uint32_t(c);
        iconv_t to_unicode = iconv_open("UTF-32LE", "IBM437");
        if (to_unicode == iconv_t(-1)) return;   // without the converter: ASCII only
        for (int c = 0x80; c < 0x100; c++) {
            char in = char(c);
            uint8_t out[4] = {};
            char* in_at = &in;
            char* out_at = reinterpret_cast<char*>(out);
            size_t in_left = 1, out_left = sizeof out;
            // Puts the converter back in its initial state, so one refused byte does not affect
            // the next.
            iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);
            // A character counts only when all four output bytes were written; otherwise its entry
            // stays 0.
            if (iconv(to_unicode, &in_at, &in_left, &out_at, &out_left) != size_t(-1) && out_left == 0) {
                unicode[c] = read_u32(out);
            }
        }
        iconv_close(to_unicode);
    }
};

}  // namespace

uint32_t psf_cp437_unicode(uint8_t c) {
    // Built on the first call and kept, so later calls are plain lookups.
    static const Cp437 table;
    return table.unicode[c];
}

bool psf_font_parse(const uint8_t* data, size_t size, ConsoleFont& font, std::string* error) {
    uint32_t glyph_count = 0, height = 0, bytes_per_glyph = 0;
    size_t glyphs_at = 0;
    bool has_table = false, psf2 = false;
    if (size >= 4 && data[0] == PSF1_MAGIC[0] && data[1] == PSF1_MAGIC[1]) {
        uint8_t mode = data[2];
        height = data[3];
        // Glyphs are 8 pixels wide here, one byte per row, so a glyph takes as many bytes as it
        // has rows.
        bytes_per_glyph = height;
        glyph_count = (mode & PSF1_MODE_512) ? 512 : 256;
        // Either bit means that a table follows the glyphs.
        has_table = (mode & (PSF1_MODE_HAS_TABLE | PSF1_MODE_HAS_SEQUENCES)) != 0;
        glyphs_at = 4;
    } else if (size >= 32 && data[0] == PSF2_MAGIC[0] && data[1] == PSF2_MAGIC[1] && data[2] == PSF2_MAGIC[2] &&
               data[3] == PSF2_MAGIC[3]) {
        psf2 = true;
        uint32_t header_size = read_u32(data + 8);
        has_table = (read_u32(data + 12) & PSF2_HAS_TABLE) != 0;
        glyph_count = read_u32(data + 16);
        bytes_per_glyph = read_u32(data + 20);
        height = read_u32(data + 24);
        uint32_t width = read_u32(data + 28);
        if (width == 0 || width > 8) return fail(error, "the font's glyphs are " + std::to_string(width) + " pixels wide, not 8");
        if (header_size < 32 || header_size > size) return fail(error, "the font's header is damaged");
        if (glyph_count == 0 || glyph_count > PSF2_MAX_GLYPHS) return fail(error, "the font's glyph count is damaged");
        // A width of 1 to 8 pixels needs one byte per row, and the copy loop below relies on
        // exactly that.
        if (bytes_per_glyph != height) return fail(error, "the font's glyph size does not match its height");
        // The glyphs start where the header says it ends, so a header longer than 32 bytes is
        // skipped whole.
        glyphs_at = header_size;
    } else {
        return fail(error, "not a PSF font");
    }
    if (height == 0 || height > uint32_t(PSF_FONT_MAX_HEIGHT)) {
        return fail(error, "the font's glyphs are " + std::to_string(height) + " rows high (at most 32 are shown)");
    }
    // The checks above bound this at 65536 x 32 bytes; a usual 256 glyphs of 16 rows take 4096.
    uint64_t glyph_bytes = uint64_t(glyph_count) * bytes_per_glyph;
    if (glyphs_at + glyph_bytes > size) return fail(error, "the font file ends inside its glyphs");
    const uint8_t* glyphs = data + glyphs_at;

    UnicodeMap map;
    if (has_table) {
        const uint8_t* table = glyphs + glyph_bytes;
        // Everything after the glyphs. The size check above keeps this subtraction from wrapping.
        size_t table_size = size - glyphs_at - size_t(glyph_bytes);
        bool read = psf2 ? read_psf2_table(table, table_size, glyph_count, map)
                         : read_psf1_table(table, table_size, glyph_count, map);
        if (!read) return fail(error, "the font's Unicode table is damaged");
    }

    ConsoleFont loaded;
    loaded.height = int(height);
    // glyph_count is one past the last valid glyph, so it stands for "none".
    uint32_t fallback = glyph_count;   // the glyph shown for a character the font lacks
    // The replacement character U+FFFD is preferred, and the question mark is used only when the
    // font does not map it.
    for (uint32_t u : {0xFFFDu, uint32_t('?')}) {
        auto found = map.find(u);
        if (found != map.end() && fallback == glyph_count) fallback = found->second;
    }
    for (int c = 0; c < 256; c++) {
        uint32_t glyph = glyph_count;
        uint32_t u = psf_cp437_unicode(uint8_t(c));
        if (!has_table) {
            glyph = uint32_t(c);   // no table: the glyphs are in code page order
        } else if (u != 0) {
            auto found = map.find(u);
            glyph = found != map.end() ? found->second : fallback;
        }
        // Skipped characters keep the zero rows that loaded starts with, so they are blank.
        if (glyph >= glyph_count) continue;
        const uint8_t* bits = glyphs + size_t(glyph) * bytes_per_glyph;
        for (uint32_t r = 0; r < height; r++) loaded.glyphs[c][r] = bits[r];
    }
    font = loaded;
    return true;
}

bool psf_font_load(const std::string& path, ConsoleFont& font, std::string* error) {
    gzFile file = gzopen(path.c_str(), "rb");   // reads plain files unchanged
    if (file == nullptr) return fail(error, "cannot open " + path);
    std::vector<uint8_t> data;
    uint8_t chunk[16384];
    int n = 0;
    while ((n = gzread(file, chunk, sizeof chunk)) > 0) {
        data.insert(data.end(), chunk, chunk + n);
        // The limit counts unpacked bytes, so a small file that expands enormously is stopped
        // within one chunk of it.
        if (data.size() > PSF_FONT_MAX_FILE) {
            gzclose(file);
            return fail(error, path + ": too large for a console font");
        }
    }
    int gz_error = Z_OK;
    const char* why = n < 0 ? gzerror(file, &gz_error) : nullptr;
    // The message belongs to the gzFile, so it is copied before the file is closed.
    std::string read_error = why ? why : "";
    gzclose(file);
    if (n < 0) return fail(error, path + ": " + read_error);
    std::string parse_error;
    if (!psf_font_parse(data.data(), data.size(), font, &parse_error)) return fail(error, path + ": " + parse_error);
    return true;
}
