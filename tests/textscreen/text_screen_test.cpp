// The console font reader (PSF 1 and 2, gzip or plain, damaged files), the built-in font, and
// the text screen's picture: character boxes, attributes, the ninth column and the cursor.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontends/common/builtin_font.h"
#include "frontends/common/font_table.h"
#include "frontends/common/psf_font.h"
#include "frontends/common/text_screen.h"
#include "platform/dpmi.h"
#include "platform/machine.h"
#include "support/support.h"

namespace {

// Appends the lowest byte first, as PSF2 headers store their numbers: 0x0120 becomes 20 01 00 00.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

// A PSF2 font of `glyphs` glyphs of 8 x `height`; glyph g has every row g + 1. `table`, when
// given, is appended as the Unicode table.
std::vector<uint8_t> psf2(uint32_t glyphs, uint32_t height, const std::vector<uint8_t>* table = nullptr,
                          uint32_t width = 8) {
    // The header is the four magic bytes and seven numbers, 32 bytes in all: version, header size,
    // flags (1 when a table follows), glyph count, bytes per glyph, height and width. Bytes per
    // glyph equals the height because a row up to 8 pixels wide takes one byte; with another width
    // only the width field changes.
    std::vector<uint8_t> f = {0x72, 0xB5, 0x4A, 0x86};
    put_u32(f, 0);
    put_u32(f, 32);
    put_u32(f, table ? 1 : 0);
    put_u32(f, glyphs);
    put_u32(f, height);
    put_u32(f, height);
    put_u32(f, width);
    // Rows hold g + 1 rather than g, so glyph 0 can be told from a blank one. The byte wraps at
    // glyph 255, whose rows are 0.
    for (uint32_t g = 0; g < glyphs; g++) f.insert(f.end(), height, uint8_t(g + 1));
    if (table) f.insert(f.end(), table->begin(), table->end());
    return f;
}

// A caller that does not care about the reason may leave out the error; the text then goes into a
// local string.
bool parse(const std::vector<uint8_t>& data, ConsoleFont& font, std::string* error = nullptr) {
    std::string ignored;
    return psf_font_parse(data.data(), data.size(), font, error ? error : &ignored);
}

TEST(ConsoleFont, TheSystemFontDrawsCodePage437) {
    ConsoleFont font;
    std::string error;
    ASSERT_TRUE(psf_font_load(PSF_CONSOLE_FONT, font, &error)) << error;
    EXPECT_EQ(font.height, 16);
    // Counts the lit pixels of a character over its 16 rows, so the checks below need to know only
    // whether a glyph is blank, not the exact shapes of the installed font.
    auto lit = [&](int c) {
        int n = 0;
        for (int r = 0; r < 16; r++) n += __builtin_popcount(font.glyphs[c][r]);
        return n;
    };
    EXPECT_EQ(lit(' '), 0);
    for (int c : {int('A'), int('a'), int('3'), int('x'), 0x82 /* é */, 0xC4 /* ─ */}) EXPECT_GT(lit(c), 0) << c;
    // Lit pixels alone would also pass if every character had got the same glyph; two letters must
    // differ.
    EXPECT_NE(std::memcmp(font.glyphs['A'], font.glyphs['B'], 16), 0);
    EXPECT_EQ(psf_cp437_unicode(0x82), 0xE9u);
    EXPECT_EQ(psf_cp437_unicode(0xC4), 0x2500u);
    EXPECT_EQ(psf_cp437_unicode('A'), uint32_t('A'));
}

// The Unicode table decides which glyph a character gets; without one the glyphs are in code
// page order; a character the font lacks gets its replacement glyph.
TEST(ConsoleFont, TheUnicodeTableMapsCharactersToGlyphs) {
    // Glyph 0: "A" and U+00E9 (é, code page byte 0x82); glyph 1: "?" ; glyph 2: a sequence only.
    std::vector<uint8_t> table = {'A', 0xC3, 0xA9, 0xFF, '?', 0xFF, 0xFE, 'B', 0xCC, 0x81, 0xFF};
    ConsoleFont font;
    // Glyph 0 has rows of 1 and glyph 1 rows of 2, so the values below name the glyph chosen. In
    // the table 0xFF ends a glyph's entry and 0xFE starts a sequence; B occurs only after 0xFE, so
    // it takes the glyph of the question mark, 2.
    ASSERT_TRUE(parse(psf2(3, 16, &table), font));
    EXPECT_EQ(font.glyphs['A'][0], 1);
    EXPECT_EQ(font.glyphs[0x82][15], 1);
    EXPECT_EQ(font.glyphs['?'][0], 2);
    EXPECT_EQ(font.glyphs['B'][0], 2) << "a sequence names no character: B falls back to ?";
    EXPECT_EQ(font.glyphs[0][0], 0) << "byte 0 stays blank";

    ConsoleFont plain;
    // Without a table the byte itself is the glyph number: 'A' is 65, so its rows are 66. The font
    // is 8 rows high, and row 8 beyond it must read as zero.
    ASSERT_TRUE(parse(psf2(256, 8), plain));
    EXPECT_EQ(plain.height, 8);
    EXPECT_EQ(plain.glyphs['A'][7], uint8_t('A' + 1));
    EXPECT_EQ(plain.glyphs['A'][8], 0);

    // PSF1 with a 16-bit table, 256 glyphs.
    std::vector<uint8_t> v1 = {0x36, 0x04, 0x02, 16};
    // In PSF1 the third byte, 0x02, announces the table and the fourth gives 16 rows. Here the
    // rows hold g itself.
    for (int g = 0; g < 256; g++) v1.insert(v1.end(), 16, uint8_t(g));
    for (int g = 0; g < 256; g++) {
        // Glyph 5 alone is given a real character; the others get private-use code points that no
        // code page character has. In plain code page order 'Z' would show 90, so the 5 below can
        // come only from the table. 0xFFFF ends each entry.
        uint16_t u = g == 5 ? uint16_t('Z') : uint16_t(0xE000 + g);
        v1.insert(v1.end(), {uint8_t(u & 0xFF), uint8_t(u >> 8), 0xFF, 0xFF});
    }
    ConsoleFont one;
    ASSERT_TRUE(parse(v1, one));
    EXPECT_EQ(one.glyphs['Z'][3], 5);
}

TEST(ConsoleFont, DamagedFilesAreRefusedWithTheReason) {
    std::vector<uint8_t> truncated_table = {'A', 0xFF};   // three glyphs, one entry
    std::vector<uint8_t> bad_utf8 = {0xC3, 0x28, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> huge = psf2(1, 16);
    // The glyph count sits at byte 16 of the header, lowest byte first, while the file holds a
    // single glyph.
    huge[16] = 0xFF, huge[17] = 0xFF, huge[18] = 0x00;     // 65535 glyphs claimed
    std::vector<uint8_t> header_past_end = psf2(1, 16);
    // Bytes 8 and 9 are the low half of the header size, which becomes 65535 in a file of 48
    // bytes.
    header_past_end[8] = 0xFF, header_past_end[9] = 0xFF;
    std::vector<uint8_t> psf1_short = {0x36, 0x04, 0x00, 16, 1, 2, 3};
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* reason;
    };
    // Each reason is only a part of the expected message, so the wording around it may change. It
    // still tells which check refused the data.
    const Case cases[] = {
        {"empty", {}, "not a PSF font"},
        {"another format", {'P', 'N', 'G', 0, 0, 0}, "not a PSF font"},
        {"PSF1 glyphs cut short", psf1_short, "ends inside its glyphs"},
        {"glyph count beyond the file", huge, "ends inside its glyphs"},
        {"header beyond the file", header_past_end, "header is damaged"},
        {"9 pixels wide", psf2(2, 16, nullptr, 9), "not 8"},
        {"no glyphs", psf2(0, 16), "glyph count"},
        {"too tall", psf2(1, 40), "rows high"},
        {"table cut short", psf2(3, 16, &truncated_table), "Unicode table"},
        {"malformed UTF-8", psf2(3, 16, &bad_utf8), "Unicode table"},
    };
    for (const Case& c : cases) {
        ConsoleFont font;
        // No accepted font has this height, so finding it afterwards shows that the parser wrote
        // nothing before refusing.
        font.height = 99;
        std::string error;
        EXPECT_FALSE(parse(c.data, font, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(font.height, 99) << c.what << ": the font is left as it was";
    }
}

TEST(ConsoleFont, FilesAreReadCompressedOrPlain) {
    ScratchDir dir("fonts");
    std::vector<uint8_t> data = psf2(256, 16);
    std::string plain = dir.write("plain.psf", std::string(data.begin(), data.end()));
    std::string packed = dir.file("packed.psf.gz");
    // The packed copy is made from the same bytes as the plain one, so both paths must give the
    // same glyphs: 'x' is 120, and its rows are 121.
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    gzwrite(gz, data.data(), unsigned(data.size()));
    gzclose(gz);
    for (const std::string& path : {plain, packed}) {
        ConsoleFont font;
        std::string error;
        EXPECT_TRUE(psf_font_load(path, font, &error)) << path << ": " << error;
        EXPECT_EQ(font.glyphs['x'][0], uint8_t('x' + 1));
    }
    ConsoleFont font;
    std::string error;
    EXPECT_FALSE(psf_font_load(dir.file("missing.psf"), font, &error));
    EXPECT_NE(error.find("missing.psf"), std::string::npos) << error;
    // The first 100 bytes are the 32-byte header and 68 of the 4096 glyph bytes, so the header
    // passes and the glyph check refuses. The message must also name the file, which the parser
    // alone does not know.
    std::string cut = dir.write("cut.psf", std::string(data.begin(), data.begin() + 100));
    EXPECT_FALSE(psf_font_load(cut, font, &error));
    EXPECT_NE(error.find("cut.psf: the font file ends inside its glyphs"), std::string::npos) << error;
}

// The glyph table the web page reads: the system font comes back glyph for glyph, from a
// file too; tables of the wrong height or size are refused with the reason.
TEST(FontTable, TheSystemFontSurvivesTheTableAndBadTablesAreRefused) {
    static ConsoleFont font, back;
    std::string error;
    ASSERT_TRUE(psf_font_load(PSF_CONSOLE_FONT, font, &error)) << error;
    std::vector<uint8_t> table = font_table_bytes(font);
    // The table is one byte of height and then the rows of 256 glyphs: for 16 rows, 1 + 4096 =
    // 4097 bytes.
    ASSERT_EQ(table.size(), 1 + 256 * size_t(font.height));
    ScratchDir dir("font-table");
    std::string path = dir.write("console.font", std::string(table.begin(), table.end()));
    ASSERT_TRUE(font_table_load(path, back, &error)) << error;
    EXPECT_EQ(back.height, font.height);
    // The comparison covers the whole glyph array, so the rows below the font's height must match
    // too.
    EXPECT_EQ(std::memcmp(back.glyphs, font.glyphs, sizeof font.glyphs), 0);

    std::vector<uint8_t> longer = table;
    longer.push_back(0);
    // The size is the right one for 33 rows, so only the height can be the reason for the refusal.
    std::vector<uint8_t> high(1 + 256 * 33, 0);
    high[0] = 33;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* reason;
    } cases[] = {
        {"empty", {}, "the font table is empty"},
        {"height 0", {0}, "glyph height 0 is not 1 to 32"},
        {"height 33", high, "glyph height 33 is not 1 to 32"},
        {"cut short", std::vector<uint8_t>(table.begin(), table.end() - 1), "not the 4097 of 256 glyphs of 16 rows"},
        {"a byte too many", longer, "has 4098 bytes"},
    };
    for (const Case& c : cases) {
        ConsoleFont kept;
        kept.height = 99;
        EXPECT_FALSE(font_table_parse(c.data.data(), c.data.size(), kept, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(kept.height, 99) << c.what << ": the font is left as it was";
    }
    EXPECT_FALSE(font_table_load(dir.file("missing.font"), back, &error));
    EXPECT_NE(error.find("missing.font"), std::string::npos) << error;
    // The file has 8203 bytes, but the message speaks of 8194: one more than the 8193 of the
    // largest table, 32 rows high. The loader thus reads just far enough to know that the file is
    // too long.
    std::string big = dir.write("big.font", std::string(1 + 256 * 32 + 10, char(16)));
    EXPECT_FALSE(font_table_load(big, back, &error));
    EXPECT_NE(error.find("big.font: the font table has 8194 bytes"), std::string::npos) << error;
}

// The font built into the window and the page is the console font it is made from, glyph for
// glyph, so that they draw the text screen without any font file.
TEST(BuiltinFont, IsTheConsoleFontGlyphForGlyph) {
    static ConsoleFont built, system;
    std::string error;
    ASSERT_TRUE(builtin_font(built, &error)) << error;
    ASSERT_TRUE(psf_font_load(PSF_CONSOLE_FONT, system, &error)) << error;
    EXPECT_EQ(built.height, 16);
    EXPECT_EQ(std::memcmp(built.glyphs, system.glyphs, sizeof built.glyphs), 0);
}

// A font whose every glyph has the leftmost and rightmost pixel lit on every row.
ConsoleFont edges_font() {
    ConsoleFont font;
    font.height = 16;
    for (auto& glyph : font.glyphs) {
        // 0x81 sets the first and last bit of a row. The last one matters for the ninth column,
        // which repeats the eighth pixel for line-drawing characters.
        for (int r = 0; r < 16; r++) glyph[r] = 0x81;
    }
    // The space stays blank, so that empty cells show only their background and a lit cursor
    // stands out.
    std::memset(font.glyphs[' '], 0, sizeof font.glyphs[' ']);
    return font;
}

// Pixels are stored row by row without padding; x and y must lie inside the picture.
uint8_t pixel(const VisibleScreen& p, int x, int y) { return p.pixels[size_t(y) * size_t(p.width) + size_t(x)]; }

TEST(TextScreenPicture, CellsAttributesNinthColumnAndCursor) {
    TextScreen screen;
    // A cell is a pair of bytes, the character and then its attribute; 0x07 is light grey on
    // black.
    for (size_t i = 0; i < sizeof screen.cells; i += 2) {
        screen.cells[i] = ' ';
        screen.cells[i + 1] = 0x07;
    }
    // Cells run row by row, 80 to a row: column 79 of row 24 is cell 1999, the last one, at bytes
    // 3998 and 3999.
    auto set = [&](int column, int row, uint8_t c, uint8_t attribute) {
        screen.cells[(row * 80 + column) * 2] = c;
        screen.cells[(row * 80 + column) * 2 + 1] = attribute;
    };
    set(0, 0, 'A', 0x1E);      // yellow on blue
    set(1, 0, 0xC4, 0x07);     // a line-drawing character: the ninth column continues it
    set(79, 24, 'Z', 0x07);
    // This cell covers x 18 to 26 and y 16 to 31 of the picture.
    screen.cursor_column = 2;
    screen.cursor_row = 1;
    ConsoleFont font = edges_font();
    VisibleScreen picture;
    text_screen_picture(screen, true, font, picture);
    // 80 columns of 9 pixels and 25 rows of 16.
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    // The attribute 0x1E splits into foreground 14 (low half) and background 1 (high half). The
    // glyph lights only columns 0 and 7, so column 1 shows the background.
    EXPECT_EQ(pixel(picture, 0, 0), 14);
    EXPECT_EQ(pixel(picture, 1, 0), 1);
    EXPECT_EQ(pixel(picture, 7, 15), 14);
    EXPECT_EQ(pixel(picture, 8, 15), 1) << "the ninth column of a letter is background";
    // The second cell starts at x = 9, so 9 + 7 is the glyph's own last column and 9 + 8 the added
    // ninth.
    EXPECT_EQ(pixel(picture, 9 + 7, 3), 7);
    EXPECT_EQ(pixel(picture, 9 + 8, 3), 7) << "the ninth column of a line-drawing character";
    // The last cell starts at x = 711. Its first column is lit, and x = 719 is its ninth, which
    // stays background for a letter.
    EXPECT_EQ(pixel(picture, 719, 399), 0);
    EXPECT_EQ(pixel(picture, 711, 399), 7);
    // The cursor: rows 13 and 14 of its cell, all nine columns, and no others.
    for (int x = 18; x < 27; x++) {
        EXPECT_EQ(pixel(picture, x, 16 + 13), 7);
        EXPECT_EQ(pixel(picture, x, 16 + 14), 7);
        EXPECT_EQ(pixel(picture, x, 16 + 12), 0);
        EXPECT_EQ(pixel(picture, x, 16 + 15), 0);
    }
    // The same screen with the cursor switched off: x = 20 lies in the cursor's cell and row 13 is
    // one of its lines.
    VisibleScreen dark;
    text_screen_picture(screen, false, font, dark);
    EXPECT_EQ(pixel(dark, 20, 16 + 13), 0);
    // The 16 colours, 6-bit.
    EXPECT_EQ(std::vector<uint8_t>(picture.dac + 7 * 3, picture.dac + 8 * 3), (std::vector<uint8_t>{42, 42, 42}));
    // Colour 6 is brown: its green is half of what the regular pattern would give, which would be
    // a dark yellow.
    EXPECT_EQ(std::vector<uint8_t>(picture.dac + 6 * 3, picture.dac + 7 * 3), (std::vector<uint8_t>{42, 21, 0}));
    EXPECT_EQ(std::vector<uint8_t>(picture.dac + 15 * 3, picture.dac + 16 * 3), (std::vector<uint8_t>{63, 63, 63}));
    EXPECT_EQ(picture.dac[16 * 3], 0);

    // The cursor is lit in the first blink period, dark in the second and lit again in the third.
    EXPECT_TRUE(text_cursor_lit(0));
    EXPECT_FALSE(text_cursor_lit(TEXT_CURSOR_BLINK_MS));
    EXPECT_TRUE(text_cursor_lit(2 * TEXT_CURSOR_BLINK_MS + 5));
}

// A monitor's view redraws when text memory, the cursor or its blink changed, or when asked;
// without the cursor allowed its cell stays dark; in graphics there is nothing to draw.
TEST(TextScreenView, RedrawsOnlyWhatChanged) {
    // Text memory and the cursor belong to the one emulated machine, so anything an earlier test
    // typed is cleared first.
    machine_reset();
    ConsoleFont font = edges_font();
    TextScreenView view;
    VisibleScreen out;
    // The arguments are the time in milliseconds, whether the cursor may show, whether to draw
    // regardless of changes, the font and the picture.
    EXPECT_TRUE(view.refresh(0, true, false, font, out)) << "the first look draws";
    EXPECT_FALSE(view.refresh(10, true, false, font, out)) << "nothing changed";
    EXPECT_TRUE(view.refresh(10, true, true, font, out)) << "always";
    video_teletype("A", 1);
    EXPECT_TRUE(view.refresh(20, true, false, font, out)) << "a character and the cursor moved";
    EXPECT_EQ(pixel(out, 0, 0), 7);
    EXPECT_EQ(pixel(out, 9, 13), 7) << "the cursor is lit in its new cell";
    EXPECT_FALSE(view.refresh(30, true, false, font, out));
    // Text and cursor position are the same as before; only the cursor's phase has changed, from
    // lit to dark.
    EXPECT_TRUE(view.refresh(TEXT_CURSOR_BLINK_MS, true, false, font, out)) << "the blink";
    EXPECT_EQ(pixel(out, 9, 13), 0);
    // The view reports a redraw although the cell was dark before and stays dark.
    EXPECT_TRUE(view.refresh(2 * TEXT_CURSOR_BLINK_MS, false, false, font, out)) << "lit again, but not allowed";
    EXPECT_EQ(pixel(out, 9, 13), 0);

    _go32_dpmi_registers regs{};
    // BIOS function 0 with mode 13h switches the machine to 320x200 graphics.
    regs.ax = 0x0013;
    _go32_dpmi_simulate_int(0x10, &regs);
    // A marker that no text picture has, since those are 720 wide. Even a forced refresh must not
    // touch it.
    out.width = 1;
    EXPECT_FALSE(view.refresh(0, true, true, font, out)) << "graphics";
    EXPECT_EQ(out.width, 1) << "left alone";
    // Returns the shared machine to text mode for whatever test runs next.
    machine_reset();
}

}  // namespace
