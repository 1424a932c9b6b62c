// The RDC codec: the worked byte examples, round trips over varied data, malformed blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "envmapfile/rdc.h"
#include "envmapfile/guarded.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes repeat(unsigned char b, size_t n) { return Bytes(n, b); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Compresses into an output of exactly the input's size that faults when overrun.
int compress(const Bytes& input, Bytes& output) {
    // The entries are pointers, so any left by an earlier call would lead into a buffer that is
    // gone. Clearing them makes the result depend on this input alone.
    std::fill(std::begin(hash_tbl), std::end(hash_tbl), nullptr);
    PageEndBuffer in(input);
    PageEndBuffer out(input.size());
    int n = rdc_compress(in.data(), uint16_t(input.size()), out.data(), hash_tbl, RDC_HASH_LEN);
    output = out.contents();
    // A negative result means the input came back as it was, -n bytes long, so the output keeps
    // its full size for a whole comparison. Otherwise n is the compressed length and the unused
    // rest is cut off.
    if (n >= 0) output.resize(size_t(n));
    return n;
}

// Decodes a block read from a buffer that faults past its end, into `room` bytes that fault
// past theirs. Returns the result; `output` receives what was written.
int decompress(const Bytes& block, size_t room, Bytes& output, bool* front_untouched = nullptr) {
    PageEndBuffer in(block);
    PageEndBuffer out(room);
    int n = rdc_decompress(in.data(), uint16_t(block.size()), out.data(), int(room));
    // Running past the end faults at once, but a write before the start would not show by itself,
    // so the buffer is asked before it goes out of scope.
    if (front_untouched) *front_untouched = out.front_untouched();
    output = out.contents();
    if (n >= 0) output.resize(size_t(n));
    return n;
}

struct Example {
    const char* name;
    Bytes input;
    Bytes compressed;
};

// A block opens with a 16-bit control word, low byte first, whose bits are used from the top, one
// per item: 0 for a literal, 1 for a code. With 0x8000 the first item is a code, and 0x11 0x00 is
// a run of 1 + 0 * 16 + 19 = 20 bytes. In the fourth example 0x1800 marks items 4 and 5: a run of
// 5 + 1 * 16 + 19 = 40 zeros, then 0x38 0x02, a copy of 3 bytes from 8 + 2 * 16 + 3 = 43 back,
// where xyz starts.
TEST(RdcCodec, WorkedExamplesCompressAndDecodeByteForByte) {
    const Example examples[] = {
        {"twenty A", repeat('A', 20), {0x00, 0x80, 0x11, 0x00, 0x41}},
        {"nineteen A", repeat('A', 19), {0x00, 0x80, 0x10, 0x00, 0x41}},
        {"abc repeated", bytes_of("abcabcabcabcabcabcab"),
         {0x00, 0x1F, 'a', 'b', 'c', 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00, 0x30, 0x00,
          'a', 'b'}},
        {"xyz, forty zeros, xyz", concat({bytes_of("xyz"), repeat(0, 40), bytes_of("xyz")}),
         {0x00, 0x18, 'x', 'y', 'z', 0x15, 0x01, 0x00, 0x38, 0x02}},
        // 13 literals and three short runs: a single group of exactly 16 items, ending right
        // after its sixteenth.
        {"one full group",
         concat({bytes_of("ABCDEFGHIJKLM"), repeat('x', 5), repeat('y', 5), repeat('z', 5)}),
         concat({{0x07, 0x00}, bytes_of("ABCDEFGHIJKLM"), {0x02, 'x', 0x02, 'y', 0x02, 'z'}})},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        Bytes out;
        EXPECT_EQ(compress(e.input, out), int(e.compressed.size()));
        EXPECT_EQ(out, e.compressed);
        Bytes back;
        EXPECT_EQ(decompress(e.compressed, ENVMAP_BLOCK_MAX, back), int(e.input.size()));
        EXPECT_EQ(back, e.input);
    }
}

// 18 equal bytes are stored, while 19 shrink to 5 in the test above. The twenty values all differ,
// because 37 is odd, so they can only be literals: with two control words that makes 24 bytes
// instead of 20.
TEST(RdcCodec, ShortOrIncompressibleInputIsReturnedUnchangedAndNegated) {
    Bytes twenty_different;
    for (int i = 0; i < 20; i++) twenty_different.push_back((unsigned char)(i * 37 + 1));
    const Bytes cases[] = {repeat('A', 18), bytes_of("abcabcabcabcabcabc"), bytes_of("x"),
                           twenty_different};
    for (const Bytes& input : cases) {
        Bytes out;
        EXPECT_EQ(compress(input, out), -int(input.size()));
        EXPECT_EQ(out, input);
    }
}

TEST(RdcCodec, EmptyBlockDecodesToNothing) {
    Bytes out;
    EXPECT_EQ(decompress({}, 16, out), 0);
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform and
// the outcomes expected below stay valid.
Bytes random_bytes(size_t n, unsigned seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = (unsigned char)(rng() % unsigned(alphabet));
    return b;
}

// Runs of every length from 1 to 30 and a few long ones, of changing bytes.
Bytes mixed_runs(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n) {
        // About one run in eight is 4000 to 4299 long, on both sides of 4114, the longest run a
        // single code can hold.
        size_t len = rng() % 8 == 0 ? 4000 + rng() % 300 : 1 + rng() % 30;
        b.insert(b.end(), std::min(len, n - b.size()), (unsigned char)(rng()));
    }
    return b;
}

// `distance` random bytes, then `chunk` more that repeat the bytes `distance` back.
Bytes far_copy(size_t chunk, size_t distance, unsigned seed) {
    Bytes b = random_bytes(distance + chunk, seed);
    // Going forward matters when the chunk is longer than the distance: with 2000 and 300,
    // positions from 600 on copy bytes this loop has already written, so the data repeats every
    // 300 bytes.
    for (size_t i = distance; i < b.size(); i++) b[i] = b[i - distance];
    return b;
}

Bytes text_like(size_t n) {
    const char* words[] = {"the ", "map ", "of ", "a ", "chrome ", "sphere ", "shows ", "sky\n"};
    Bytes b;
    std::mt19937 rng(7);
    while (b.size() < n) {
        std::string w = words[rng() % 8];
        b.insert(b.end(), w.begin(), w.end());
    }
    b.resize(n);
    return b;
}

TEST(RdcCodec, RoundTripsOverVariedData) {
    Bytes sixteen_runs, thirty_two_runs;
    for (int i = 0; i < 32; i++) {
        Bytes run = repeat((unsigned char)(i + 1), 20);
        if (i < 16) sixteen_runs.insert(sixteen_runs.end(), run.begin(), run.end());
        thirty_two_runs.insert(thirty_two_runs.end(), run.begin(), run.end());
    }
    struct Case {
        const char* name;
        Bytes input;
        int compressed_size;   // expected when known, 0 when any positive size will do, -1 stored
    };
    // Each run of 20 takes 3 bytes, so 16 of them and a control word make 16 * 3 + 2 = 50. The
    // farthest copy offset is 15 + 255 * 16 + 3 = 4098, so a repeat from 4099 back cannot be coded
    // and the random bytes are stored.
    const Case cases[] = {
        {"one byte, 16384 times", repeat(9, ENVMAP_BLOCK_MAX), 0},
        {"longest run and one more", repeat(3, 4115), 0},
        {"mixed runs", mixed_runs(ENVMAP_BLOCK_MAX, 1), 0},
        {"near copies", text_like(ENVMAP_BLOCK_MAX), 0},
        {"copy from 4098 back", far_copy(600, 4098, 2), 0},
        {"copy from 4099 back (beyond reach)", far_copy(600, 4099, 3), -1},
        {"long copies of 271 and more", far_copy(2000, 300, 4), 0},
        {"incompressible", random_bytes(ENVMAP_BLOCK_MAX, 5), -1},
        {"small alphabet", random_bytes(ENVMAP_BLOCK_MAX, 6, 3), 0},
        {"16 runs: one group of 16 items", sixteen_runs, 50},
        {"32 runs: two groups of 16 items", thirty_two_runs, 100},
        {"19 bytes", concat({bytes_of("0123456789abcdef"), bytes_of("012")}), -1},
        {"19 bytes with a run", concat({bytes_of("pq"), repeat('r', 17)}), 6},
        {"18 bytes", repeat(0, 18), -1},
        {"65535 bytes", concat({text_like(30000), mixed_runs(20000, 8), random_bytes(15535, 9)}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        int n = compress(c.input, out);
        ASSERT_LE(n, int(c.input.size()));
        if (c.compressed_size == -1) {
            EXPECT_EQ(n, -int(c.input.size()));
            EXPECT_EQ(out, c.input);
            continue;
        }
        ASSERT_GT(n, 0);
        if (c.compressed_size > 0) {
            EXPECT_EQ(n, c.compressed_size);
        }
        Bytes back;
        // The room is exactly the original size, so decoding even one byte too many is refused.
        EXPECT_EQ(decompress(out, c.input.size(), back), int(c.input.size()));
        EXPECT_TRUE(back == c.input);
    }
}

TEST(RdcCodec, MalformedBlocksAreRefusedWithoutTouchingOtherBytes) {
    Bytes five_longest_runs;   // 5 x 4114 bytes, more than a 16384-byte block holds
    five_longest_runs = {0x00, 0xF8};
    // 0x1F 0xFF gives 15 + 255 * 16 + 19 = 4114 bytes. Three runs reach 12342, and the fourth
    // would already end at 16456.
    for (int i = 0; i < 5; i++) five_longest_runs.insert(five_longest_runs.end(), {0x1F, 0xFF, 0x55});
    struct Case {
        const char* name;
        Bytes block;
        size_t room;
    };
    // The cut-off blocks get more room than they could fill, so their refusal must come from the
    // input. The small rooms are one byte short: 0x0F is a run of 15 + 3 = 18 bytes into 17. The
    // bad copies reach at least 3 back when just a and b are written.
    const Case cases[] = {
        {"control word cut off", {0x00}, 64},
        {"control word without an item", {0x00, 0x00}, 64},
        {"second control word cut off",
         concat({{0x00, 0x00}, bytes_of("0123456789abcdef"), {0x00}}), 64},
        {"short run cut off", {0x00, 0x80, 0x02}, 64},
        {"long run cut off", {0x00, 0x80, 0x10, 0x01}, 64},
        {"long copy cut off", {0x00, 0x70, 'a', 'b', 'c', 0x20, 0x00}, 64},
        {"short copy cut off", {0x00, 0x70, 'a', 'b', 'c', 0x30}, 64},
        {"copy before the output's start", {0x00, 0x20, 'a', 'b', 0x30, 0x00}, 64},
        {"far copy before the output's start", {0x00, 0x20, 'a', 'b', 0x3F, 0xFF}, 64},
        {"literal past the room", bytes_of(std::string("\0\0", 2) + "0123456789"), 9},
        {"short run past the room", {0x00, 0x80, 0x0F, 'x'}, 17},
        {"long run past the room", {0x00, 0x80, 0x11, 0x00, 'x'}, 19},
        {"copy past the room", {0x00, 0x10, 'a', 'b', 'c', 0x50, 0x00}, 7},
        {"runs past 16384 bytes", five_longest_runs, ENVMAP_BLOCK_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        bool front_untouched = false;
        EXPECT_EQ(decompress(c.block, c.room, out, &front_untouched), -1);
        EXPECT_TRUE(front_untouched);
    }
}

TEST(RdcCodec, CopyLongerThanItsOffsetRepeatsTheLastBytes) {
    // Literals a, b, c, then a short copy of 9 bytes from 3 back.
    Bytes out;
    // The source overlaps the destination, so after three bytes the copy reads what it has just
    // written. It must go forward byte by byte; a block move would take bytes not yet decoded.
    EXPECT_EQ(decompress({0x00, 0x10, 'a', 'b', 'c', 0x90, 0x00}, 64, out), 12);
    EXPECT_EQ(out, bytes_of("abcabcabcabc"));
    // Fits its room exactly.
    EXPECT_EQ(decompress({0x00, 0x10, 'a', 'b', 'c', 0x90, 0x00}, 12, out), 12);
}

}  // namespace
