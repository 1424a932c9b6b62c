// The env.map reader: stored, compressed and mixed blocks into palette and map, and every
// way a file is refused (message on the error stream, exit status 1).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "envmapfile/envmapfile.h"
#include "envmapfile/rdc.h"
#include "support/support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The cast to unsigned keeps the two's complement bits of a negative length, so -100 becomes the
// bytes 9C FF FF FF. Building the string from a list of four characters keeps zero bytes, which a
// C string would end at.
std::string le32(int32_t v) {
    const uint32_t u = uint32_t(v);
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}

// The sign of the length field tells the two block kinds apart: a stored block carries its size
// negated, a compressed one carries its size as it is. 800 stored bytes therefore start with -800.
std::string stored(const Bytes& data, size_t from, size_t n) {
    return le32(-int32_t(n)) + std::string(data.begin() + long(from), data.begin() + long(from + n));
}

// An RDC block; the data must compress.
std::string compressed(const Bytes& data, size_t from, size_t n) {
    // The table holds pointers, so it is emptied to keep those of an earlier block, perhaps into a
    // buffer since freed, out of this one.
    std::fill(std::begin(hash_tbl), std::end(hash_tbl), nullptr);
    Bytes out(n);
    const int len = rdc_compress(data.data() + from, uint16_t(n), out.data(), hash_tbl, RDC_HASH_LEN);
    EXPECT_GT(len, 0);
    // EXPECT_GT lets the helper run on after a failure, so a result of zero or less must be raised
    // to 0 to keep the iterator range valid.
    return le32(len) + std::string(out.begin(), out.begin() + std::max(len, 0));
}

// Contents with every palette byte value and a map whose rows differ, partly compressible.
Bytes sample_contents(size_t size = ENVMAP_CONTENTS_MIN) {
    // Multiplying by 7, which is odd, makes any 256 neighbouring indices below 800 give all 256
    // byte values. From 800 on, the bytes repeat with period 3 inside stretches of 97, which gives
    // the compressor something to shorten, and the base value moves by 13 between stretches.
    Bytes c(size);
    for (size_t i = 0; i < size; i++) c[i] = (unsigned char)(i < 800 ? i * 7 : (i / 97) * 13 + (i % 3));
    // These three bytes pin the conversion from 8 to 6 bits: 0xFF >> 2 is 63, 0x80 >> 2 is 32 and
    // 0x03 >> 2 is 0.
    c[ENVMAP_PALETTE_OFFSET + 0] = 0xFF;
    c[ENVMAP_PALETTE_OFFSET + 1] = 0x80;
    c[ENVMAP_PALETTE_OFFSET + 2] = 0x03;
    return c;
}

// Splits contents into blocks of the given sizes, alternating stored and compressed as asked.
std::string file_of(const Bytes& contents, const std::vector<size_t>& sizes, const std::string& kinds) {
    // The kinds repeat when there are more blocks than letters: "sccs" over six blocks gives s, c,
    // c, s, s, c. The closing zero length is left to the caller, so that a test can omit it.
    std::string file;
    size_t at = 0;
    for (size_t i = 0; i < sizes.size(); i++) {
        file += kinds[i % kinds.size()] == 's' ? stored(contents, at, sizes[i])
                                               : compressed(contents, at, sizes[i]);
        at += sizes[i];
    }
    // The sizes must add up to exactly the contents, or the file would not hold what the caller
    // later compares against.
    EXPECT_EQ(at, contents.size());
    return file;
}

void expect_loaded(const Bytes& contents) {
    for (int i = 0; i < ENVMAP_PALETTE_SIZE; i++) {
        ASSERT_EQ(palette[i], contents[size_t(ENVMAP_PALETTE_OFFSET + i)] >> 2) << "palette byte " << i;
    }
    // Fixed numbers, so that the check does not rest on the shift in the loop above alone.
    EXPECT_EQ(palette[0], 63);
    EXPECT_EQ(palette[1], 32);
    EXPECT_EQ(palette[2], 0);
    EXPECT_EQ(0, std::memcmp(map, contents.data() + ENVMAP_MAP_OFFSET, ENVMAP_MAP_SIZE));
}

// Runs do_decompress with `dir` as the current folder.
void decompress_in(const std::string& dir) {
    // The reader takes no path and looks for env.map in the current folder, hence the switch. In
    // the death tests the switch happens in the child process, so the parent's folder stays as it
    // was.
    const auto back = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    do_decompress();
    std::filesystem::current_path(back);
}

TEST(EnvmapReader, LoadsStoredCompressedAndMixedBlocks) {
    const Bytes plain = sample_contents();
    const Bytes longest = sample_contents(ENVMAP_CONTENTS_MAX);
    struct Case {
        const char* name;
        Bytes contents;
        std::vector<size_t> sizes;
        std::string kinds;
        std::string after;   // bytes after the zero length, never read
    };
    // The first four size lists cover whole files: 4 * 16384 + 800 is 66336, the uneven list has
    // the same sum, and 4 * 16384 + 4464 is 70000. In the last case the length after the zero
    // would be refused if it were read.
    const Case cases[] = {
        {"five stored blocks", plain, {16384, 16384, 16384, 16384, 800}, "s", ""},
        {"compressed blocks", plain, {16384, 16384, 16384, 16384, 800}, "c", ""},
        {"mixed, uneven blocks", plain, {1000, 16384, 5000, 16384, 11184, 16384}, "sccs", ""},
        {"70000 bytes, the tail ignored", longest, {16384, 16384, 16384, 16384, 4464}, "cs", ""},
        {"bytes after the zero length", plain, {16384, 16384, 16384, 16384, 800}, "s",
         le32(INT_MIN) + "garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("envmap-reader");
        dir.write("env.map", file_of(c.contents, c.sizes, c.kinds) + le32(0) + c.after);
        // Both arrays are overwritten first, so that values left by the previous case cannot pass
        // for loaded ones.
        std::memset(palette, 0xEE, sizeof palette);
        std::memset(map, 0xEE, sizeof map);
        decompress_in(dir.path());
        expect_loaded(c.contents);
    }
}

TEST(EnvmapReaderDeathTest, RefusesBrokenFilesWithAMessageAndStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes plain = sample_contents();
    // Complete contents in five blocks, but without the zero length: reaching the end of the file
    // does not count as its end.
    const std::string four_full = file_of(plain, {16384, 16384, 16384, 16384, 800}, "s");
    // A compressed block of five longest runs: 20570 bytes, more than a block holds.
    std::string too_big_block = le32(17) + std::string("\x00\xF8", 2);
    // Five groups of three bytes after the two leading ones make the declared 17. Each run gives
    // 20570 / 5 = 4114 bytes, so the fourth already passes the limit with 16456.
    for (int i = 0; i < 5; i++) too_big_block += std::string("\x1F\xFF\x55", 3);
    const Bytes longer = sample_contents(ENVMAP_CONTENTS_MAX + 1);
    struct Case {
        const char* name;
        std::string file;
        const char* message;   // a regular expression for the error stream
    };
    // Strings with zero bytes get an explicit size, since they would otherwise end at the first
    // one. The blocks that are too long come with all their bytes, so only the length can be the
    // cause. INT_MIN has no positive counterpart in 32 bits, yet its size must be reported as
    // 2147483648. The literal split before "ab" stops the hex escape from taking in those letters.
    const Case cases[] = {
        {"empty file", "", "^Can't read block length\\.\n$"},
        {"length field cut off", std::string("\0\0", 2), "^Can't read block length\\.\n$"},
        {"no zero length", four_full, "^Can't read block length\\.\n$"},
        {"compressed block cut off", le32(100) + std::string(50, 'x'),
         "^Can't read compressed block\\.\n$"},
        {"stored block cut off", le32(-100) + std::string(50, 'x'),
         "^Can't read uncompressed block\\.\n$"},
        {"compressed block too long", le32(16385) + std::string(16385, 'x'),
         "^Block of 16385 bytes in env\\.map: a block holds at most 16384 bytes\\.\n$"},
        {"stored block too long", le32(-16385) + std::string(16385, 'x'), "^Block of 16385 bytes"},
        {"most negative length", le32(INT_MIN), "^Block of 2147483648 bytes"},
        {"malformed compressed block", stored(plain, 0, 16384) + le32(6) + std::string("\x00\x20" "ab\x30\x00", 6),
         "^Bad compressed block in env\\.map: it is malformed or decodes to more than 16384 bytes\\.\n$"},
        {"block decoding past 16384 bytes", too_big_block, "^Bad compressed block in env\\.map"},
        {"contents past 70000 bytes", file_of(longer, {16384, 16384, 16384, 16384, 4465}, "s") + le32(0),
         "^env\\.map holds more than 70000 bytes of contents\\.\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("envmap-broken");
        dir.write("env.map", c.file);
        EXPECT_EXIT(decompress_in(dir.path()), testing::ExitedWithCode(1), c.message);
    }
}

TEST(EnvmapReaderDeathTest, RefusesShortContents) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Bytes one_short = sample_contents(ENVMAP_CONTENTS_MIN - 1);
    ScratchDir dir("envmap-short");
    // 4 * 16384 + 799 is 66335, one byte short. The blocks and the closing zero length are valid,
    // so only the total can be refused.
    dir.write("env.map", file_of(one_short, {16384, 16384, 16384, 16384, 799}, "sc") + le32(0));
    EXPECT_EXIT(decompress_in(dir.path()), testing::ExitedWithCode(1),
                "^env\\.map holds 66335 bytes of contents; the palette and the map need 66336\\.\n$");
}

TEST(EnvmapReaderDeathTest, MissingOrUnreadableFileIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchDir empty("envmap-missing");
    EXPECT_EXIT(decompress_in(empty.path()), testing::ExitedWithCode(1),
                "^Can't open env\\.map: No such file or directory\\.\n$");
    ScratchDir folder("envmap-folder");
    // A folder can be opened for reading on Linux and fails only at the first read, so the message
    // differs from the one for a missing file.
    std::filesystem::create_directory(folder.file("env.map"));
    EXPECT_EXIT(decompress_in(folder.path()), testing::ExitedWithCode(1),
                "^Can't read env\\.map: Is a directory\\.\n$");
}

}  // namespace

namespace {

TEST(EnvmapReader, ProgramStopsAtABrokenMapBeforeTheBanner) {
    ScratchDir dir("envmap-program");
    std::filesystem::copy_file(data_path("cube.plg"), dir.file("cube.plg"));
    RunResult missing = run_lone_headless(dir, {"--", "cube"}, "1 ");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Can't open env.map: No such file or directory.\n");
    EXPECT_EQ(missing.out.find("glintorb 1.0"), std::string::npos);

    // The length promises ten stored bytes and five follow.
    dir.write("env.map", le32(-10) + "short");
    RunResult cut = run_headless({"--", "cube"}, "1 ", dir.path());
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "Can't read uncompressed block.\n");
    EXPECT_EQ(cut.out.find("glintorb 1.0"), std::string::npos);

    // The map maker's default map gets the run past the reader to the banner.
    ASSERT_EQ(run_program(GLINTORB_MKENV, {"env.map"}, "", dir.path()).status, 0);
    // The same folder and model as before, with only env.map replaced, so the map alone decides
    // whether the banner appears.
    RunResult good = run_headless({"--keys", "0:+esc", "--", "cube"}, "1 ", dir.path());
    EXPECT_EQ(good.err, "");
    EXPECT_NE(good.out.find("glintorb 1.0"), std::string::npos);
}

}  // namespace
