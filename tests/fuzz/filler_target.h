// GouraudFill_Tri on arbitrary triangles (any 32-bit x, y, u, v) in each frame size:
//   - no write outside the frame: the frame buffer is a heap block of exactly Width x Height
//     bytes, so AddressSanitizer stops any write before or after it;
//   - no texel read outside `map`: `map` is a global, and a read of map[-1] or map[65536]
//     lands in a neighbouring global that AddressSanitizer does not reliably guard. While the
//     filler runs, the env.map module's other globals (palette, inbuff, outbuff, hash_tbl)
//     and the gaps between them and `map` are poisoned, so such a read stops the run; as a
//     second net those globals hold a byte value that `map` never holds, and no pixel may
//     carry it;
//   - the band lies inside the frame and covers every row written (else the loop would
//     leave pixels behind when it clears the band);
//   - pixels lie in the triangle's rows (the bottom vertex's row excluded) and, for triangles
//     of ordinary size, within a column of the triangle's horizontal extent, which also
//     catches a span running past a row's end into the next row;
//   - GouraudFill_Tri_reference, the plain version, draws the same frame and band.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "fuzz/fuzz_support.h"
#include "render/filler.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINTORB_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GLINTORB_FUZZ_ASAN 1
#endif
#ifdef GLINTORB_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace filler_fuzz {

constexpr unsigned char UNWRITTEN = 0;        // the frame before the call
constexpr unsigned char OUTSIDE_MAP = 0xFF;   // the neighbours' bytes; never a texel

struct FrameSize {
    int width, height;
};
// The program's five modes, and a small frame where most triangles cross an edge.
constexpr FrameSize FRAMES[] = {{20, 12}, {320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}};

// The byte range around `map` that holds only the env.map module's globals, `map` excluded.
struct Neighbourhood {
    uintptr_t low = 0, high = 0;   // [low, map) and [map + 65536, high)
};

inline Neighbourhood find_neighbourhood() {
    const uintptr_t starts[] = {uintptr_t(palette), uintptr_t(inbuff), uintptr_t(outbuff),
                                uintptr_t(&hash_tbl[0])};
    const uintptr_t ends[] = {uintptr_t(palette + sizeof palette), uintptr_t(inbuff + sizeof inbuff),
                              uintptr_t(outbuff + sizeof outbuff),
                              uintptr_t(&hash_tbl[0]) + sizeof hash_tbl};
    Neighbourhood n;
    n.low = std::min(uintptr_t(map), *std::min_element(std::begin(starts), std::end(starts)));
    n.high = std::max(uintptr_t(map + sizeof map), *std::max_element(std::begin(ends), std::end(ends)));
    // The filler's own globals must not be in the poisoned range.
    const uintptr_t own[] = {uintptr_t(&SCANSIZ), uintptr_t(&CLIPTOP), uintptr_t(&CLIPBOTTOM),
                             uintptr_t(YADDtable), uintptr_t(YADDtable + YADD_ROWS), uintptr_t(&topy),
                             uintptr_t(&bottomy), uintptr_t(&w_screen)};
    for (uintptr_t a : own) {
        if (a < uintptr_t(map) && a >= n.low) n.low = a + 64;
        if (a >= uintptr_t(map + sizeof map) && a < n.high) n.high = a;
    }
    n.low = (n.low + 7) & ~uintptr_t(7);   // poisoning works on 8-byte granules
    n.high &= ~uintptr_t(7);
    return n;
}

// Poisons the neighbourhood for the filler's call (on), and afterwards puts back exactly the
// poisoning AddressSanitizer had there (its red zones around each global), recorded per
// 8-byte granule at the first call.
inline void poison(const Neighbourhood& n, bool on) {
#ifdef GLINTORB_FUZZ_ASAN
    const uintptr_t m = uintptr_t(map), e = uintptr_t(map + sizeof map);
    struct Run {
        uintptr_t start, size;
    };
    static const std::vector<Run> original = [&] {
        std::vector<Run> runs;
        for (uintptr_t a = n.low; a < n.high; a += 8) {
            if (!__asan_address_is_poisoned(reinterpret_cast<void*>(a))) continue;
            if (!runs.empty() && runs.back().start + runs.back().size == a) {
                runs.back().size += 8;
            } else {
                runs.push_back({a, 8});
            }
        }
        return runs;
    }();
    if (on) {
        if (n.low < m) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(n.low), m - n.low);
        if (e < n.high) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(e), n.high - e);
        return;
    }
    if (n.low < m) ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(n.low), m - n.low);
    if (e < n.high) ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(e), n.high - e);
    for (const Run& r : original) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(r.start), r.size);
#else
    (void)n, (void)on;
#endif
}

}  // namespace filler_fuzz

inline void fuzz_filler(const uint8_t* data, size_t size) {
    using namespace filler_fuzz;
    static const Neighbourhood neighbourhood = [] {
        // Texels 1..0xFE, varying with both coordinates so wrong interpolation shows.
        for (int i = 0; i < 65536; i++) map[i] = (unsigned char)(1 + (i % 251 + (i >> 8) * 3) % 0xFE);
        std::memset(palette, OUTSIDE_MAP, sizeof palette);
        std::memset(inbuff, OUTSIDE_MAP, sizeof inbuff);
        std::memset(outbuff, OUTSIDE_MAP, sizeof outbuff);
        return find_neighbourhood();
    }();

    FuzzReader reader(data, size);
    // The small frame half of the time: most of its triangles cross an edge, and it is cheap.
    constexpr int FRAME_CHOICES[] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    const FrameSize& frame = FRAMES[FRAME_CHOICES[reader.byte() % 10]];
    SCRVERT v[3];
    for (SCRVERT& s : v) {
        s.x = reader.mixed();
        s.y = reader.mixed();
        s.u = reader.mixed();
        s.v = reader.mixed();
    }
    POLY poly{{&v[0], &v[1], &v[2]}};
    const SCRVERT given[3] = {v[0], v[1], v[2]};

    // One frame buffer per size, each a heap block of exactly Width x Height bytes.
    static std::unique_ptr<unsigned char[]> buffers[sizeof FRAMES / sizeof FRAMES[0]];
    const size_t pixels = size_t(frame.width) * size_t(frame.height);
    std::unique_ptr<unsigned char[]>& buffer = buffers[&frame - FRAMES];
    if (!buffer) buffer.reset(new unsigned char[pixels]);
    std::memset(buffer.get(), UNWRITTEN, pixels);
    w_screen = buffer.get();
    initgour(frame.width, frame.height);
    topy = frame.height;   // the empty band
    bottomy = 0;

    poison(neighbourhood, true);
    GouraudFill_Tri(&poly);
    poison(neighbourhood, false);
    const int32_t band_top = topy, band_bottom = bottomy;

    // The plain version the filler keeps as its reference must give the same frame and band.
    static std::unique_ptr<unsigned char[]> plain_buffers[sizeof FRAMES / sizeof FRAMES[0]];
    std::unique_ptr<unsigned char[]>& plain = plain_buffers[&frame - FRAMES];
    if (!plain) plain.reset(new unsigned char[pixels]);
    std::memset(plain.get(), UNWRITTEN, pixels);
    w_screen = plain.get();
    topy = frame.height;
    bottomy = 0;
    poison(neighbourhood, true);
    GouraudFill_Tri_reference(&poly);
    poison(neighbourhood, false);
    w_screen = nullptr;
    FUZZ_CHECK(topy == band_top && bottomy == band_bottom, "band %d..%d, the reference's %d..%d",
               band_top, band_bottom, topy, bottomy);
    FUZZ_CHECK(std::memcmp(plain.get(), buffer.get(), pixels) == 0,
               "the frame differs from the reference filler's");

    FUZZ_CHECK(poly.p[0] == &v[0] && poly.p[1] == &v[1] && poly.p[2] == &v[2], "the POLY changed");
    FUZZ_CHECK(std::memcmp(given, v, sizeof v) == 0, "the vertex records changed");

    int64_t min_x = v[0].x, max_x = v[0].x, min_y = v[0].y, max_y = v[0].y;
    for (const SCRVERT& s : v) {
        min_x = std::min<int64_t>(min_x, s.x);
        max_x = std::max<int64_t>(max_x, s.x);
        min_y = std::min<int64_t>(min_y, s.y);
        max_y = std::max<int64_t>(max_y, s.y);
    }
    const bool ordinary_rows = min_y >= -(1 << 30) && max_y <= (1 << 30);
    const bool ordinary = ordinary_rows && min_x >= -16384 && max_x <= 16384 && min_y >= -16384 &&
                          max_y <= 16384;

    static const std::unique_ptr<unsigned char[]> blank_row(new unsigned char[1024]());
    int first_row = -1, last_row = -1;
    for (int r = 0; r < frame.height; r++) {
        const unsigned char* row = buffer.get() + size_t(r) * size_t(frame.width);
        if (std::memcmp(row, blank_row.get(), size_t(frame.width)) == 0) continue;
        for (int c = 0; c < frame.width; c++) {
            if (row[c] == UNWRITTEN) continue;
            FUZZ_CHECK(row[c] != OUTSIDE_MAP, "pixel (%d, %d) came from outside the map", c, r);
            if (first_row < 0) first_row = r;
            last_row = r;
            if (ordinary_rows) {
                FUZZ_CHECK(r >= min_y && r < max_y, "pixel (%d, %d) outside rows %lld..%lld", c, r,
                           (long long)min_y, (long long)max_y - 1);
            }
            if (ordinary) {
                FUZZ_CHECK(c >= min_x - 2 && c <= max_x + 2, "pixel (%d, %d) outside columns %lld..%lld",
                           c, r, (long long)min_x, (long long)max_x);
            }
        }
    }
    const bool band_empty = topy == frame.height && bottomy == 0;
    if (!band_empty) {
        FUZZ_CHECK(topy >= 0 && topy <= frame.height && bottomy >= 0 && bottomy < frame.height,
                   "band %d..%d outside a frame of %d rows", topy, bottomy, frame.height);
    }
    if (first_row >= 0) {
        FUZZ_CHECK(topy <= first_row && bottomy >= last_row,
                   "rows %d..%d written, band %d..%d", first_row, last_row, topy, bottomy);
    }
}
