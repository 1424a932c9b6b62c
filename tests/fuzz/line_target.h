// mvgaline on arbitrary 32-bit segments:
//   - the clipping loop ends (libFuzzer's timeout) and accepts only segments with both
//     endpoints inside 0..MAXX by 0..MAXY, in each frame size;
//   - wherever the program's 32-bit formulas do not overflow, the clipped endpoints are
//     exactly theirs (a plain reference below); where they would, the endpoints still lie in
//     the box the segment spans;
//   - mvgaline draws exactly what VESALine draws for the clipped segment and widens the band
//     to its rows, or, for a rejected segment, draws nothing and leaves the band alone.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "fuzz/fuzz_support.h"
#include "platform/machine.h"
#include "render/render.h"

namespace line_fuzz {

struct Segment {
    int32_t x1, y1, x2, y2;
};

// The clipping loop with the program's own formulas in 32 bits. Answers nothing when one of
// its products or sums leaves the 32-bit range (the case wire.cpp forms in 64 bits), else
// whether the segment is drawn and with which endpoints.
struct Reference {
    bool defined = true;
    bool drawn = false;
    Segment s{};
};

inline bool fits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

inline int outcode(int64_t x, int64_t y, int32_t maxx, int32_t maxy) {
    int c = 0;
    if (x < 0) c |= OUT_LEFT; else if (x > maxx) c |= OUT_RIGHT;
    if (y < 0) c |= OUT_TOP; else if (y > maxy) c |= OUT_BOTTOM;
    return c;
}

inline Reference reference_clip(Segment s, int32_t maxx, int32_t maxy) {
    Reference r;
    int64_t x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
    int c1 = outcode(x1, y1, maxx, maxy), c2 = outcode(x2, y2, maxx, maxy);
    // 32-bit a * b / d + start, or nothing when a step overflows.
    auto step = [&](int64_t start, int64_t a, int64_t b, int64_t d) -> std::optional<int64_t> {
        if (!fits(a) || !fits(b) || !fits(d) || d == 0) return std::nullopt;
        const int64_t product = a * b;
        if (!fits(product)) return std::nullopt;
        const int64_t sum = start + product / d;
        if (!fits(sum)) return std::nullopt;
        return sum;
    };
    for (int rounds = 0; rounds < 8; rounds++) {
        if (c1 == 0 && c2 == 0) {
            r.drawn = true;
            r.s = {int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2)};
            return r;
        }
        if (c1 & c2) return r;
        const bool first = c1 != 0;
        const int oc = first ? c1 : c2;
        int64_t x = 0, y = 0;
        std::optional<int64_t> t;
        if (oc & OUT_LEFT) {
            x = 0;
            t = step(y1, y2 - y1, 0 - x1, x2 - x1);
        } else if (oc & OUT_RIGHT) {
            x = maxx;
            t = step(y1, y2 - y1, maxx - x1, x2 - x1);
        } else if (oc & OUT_BOTTOM) {
            y = maxy;
            t = step(x1, x2 - x1, maxy - y1, y2 - y1);
        } else {
            y = 0;
            t = step(x1, x2 - x1, 0 - y1, y2 - y1);
        }
        if (!t) {
            r.defined = false;
            return r;
        }
        if (oc & (OUT_LEFT | OUT_RIGHT)) y = *t; else x = *t;
        if (first) {
            x1 = x, y1 = y;
            c1 = outcode(x1, y1, maxx, maxy);
        } else {
            x2 = x, y2 = y;
            c2 = outcode(x2, y2, maxx, maxy);
        }
    }
    r.defined = false;   // the plain loop did not settle: no claim
    return r;
}

struct FrameSize {
    int32_t width, height;
};
constexpr FrameSize FRAMES[] = {{320, 200}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}, {40, 30}, {1, 1}};

inline void check_clip(const Segment& given, int32_t width, int32_t height) {
    MAXX = width - 1;
    MAXY = height - 1;
    Segment got = given;
    const bool drawn = clip_segment(got.x1, got.y1, got.x2, got.y2);
    const Reference ref = reference_clip(given, MAXX, MAXY);
    if (drawn) {
        FUZZ_CHECK(got.x1 >= 0 && got.x1 <= MAXX && got.x2 >= 0 && got.x2 <= MAXX && got.y1 >= 0 &&
                       got.y1 <= MAXY && got.y2 >= 0 && got.y2 <= MAXY,
                   "(%d,%d)-(%d,%d) clipped to (%d,%d)-(%d,%d) in %dx%d", given.x1, given.y1, given.x2,
                   given.y2, got.x1, got.y1, got.x2, got.y2, width, height);
        FUZZ_CHECK(got.x1 >= std::min(given.x1, given.x2) && got.x1 <= std::max(given.x1, given.x2) &&
                       got.x2 >= std::min(given.x1, given.x2) && got.x2 <= std::max(given.x1, given.x2) &&
                       got.y1 >= std::min(given.y1, given.y2) && got.y1 <= std::max(given.y1, given.y2) &&
                       got.y2 >= std::min(given.y1, given.y2) && got.y2 <= std::max(given.y1, given.y2),
                   "(%d,%d)-(%d,%d) clipped to (%d,%d)-(%d,%d), outside its box", given.x1, given.y1,
                   given.x2, given.y2, got.x1, got.y1, got.x2, got.y2);
    }
    if (ref.defined) {
        FUZZ_CHECK(drawn == ref.drawn, "(%d,%d)-(%d,%d) in %dx%d: drawn %d, 32-bit formulas say %d",
                   given.x1, given.y1, given.x2, given.y2, width, height, drawn, ref.drawn);
        if (drawn) {
            FUZZ_CHECK(std::memcmp(&got, &ref.s, sizeof got) == 0,
                       "(%d,%d)-(%d,%d) in %dx%d: clipped to (%d,%d)-(%d,%d), 32-bit formulas give "
                       "(%d,%d)-(%d,%d)", given.x1, given.y1, given.x2, given.y2, width, height, got.x1,
                       got.y1, got.x2, got.y2, ref.s.x1, ref.s.y1, ref.s.x2, ref.s.y2);
        }
    }
}

}  // namespace line_fuzz

inline void fuzz_line(const uint8_t* data, size_t size) {
    using namespace line_fuzz;
    static VESAKit* kit = [] {
        machine_reset();
        return new VESAKit(VESA_VGA_MODE);   // 320 x 200, no BIOS needed
    }();
    FUZZ_CHECK(kit->Buffer != nullptr, "no frame buffer");

    FuzzReader reader(data, size);
    const FrameSize frame = FRAMES[reader.byte() % (sizeof FRAMES / sizeof FRAMES[0])];
    Segment given;
    given.x1 = reader.mixed();
    given.y1 = reader.mixed();
    given.x2 = reader.mixed();
    given.y2 = reader.mixed();

    check_clip(given, frame.width, frame.height);

    // mvgaline itself, in the kit's frame: the pixels and the band of the clipped segment.
    const int32_t w = int32_t(kit->Width), h = int32_t(kit->Height);
    const size_t pixels = size_t(w) * size_t(h);
    screen = kit;
    MAXX = w - 1;
    MAXY = h - 1;
    std::memset(kit->Buffer, 0, pixels);
    topy = h;
    bottomy = 0;
    mvgaline(given.x1, given.y1, given.x2, given.y2, char(255));
    std::vector<unsigned char> drawn(kit->Buffer, kit->Buffer + pixels);
    const int32_t band_top = topy, band_bottom = bottomy;

    Segment clipped = given;
    const bool accepted = clip_segment(clipped.x1, clipped.y1, clipped.x2, clipped.y2);
    std::memset(kit->Buffer, 0, pixels);
    if (accepted) {
        kit->VESALine(clipped.x1, clipped.y1, clipped.x2, clipped.y2, -1);
        FUZZ_CHECK(band_top == std::min(clipped.y1, clipped.y2) && band_bottom == std::max(clipped.y1, clipped.y2),
                   "band %d..%d for a segment clipped to rows %d and %d", band_top, band_bottom,
                   clipped.y1, clipped.y2);
    } else {
        FUZZ_CHECK(band_top == h && band_bottom == 0, "a rejected segment moved the band to %d..%d",
                   band_top, band_bottom);
    }
    FUZZ_CHECK(std::memcmp(drawn.data(), kit->Buffer, pixels) == 0,
               "mvgaline drew other pixels than VESALine for the clipped segment");
    screen = nullptr;
}
