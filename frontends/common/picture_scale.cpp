// Box-filter scaling of paletted pictures and the way back to the palette.
#include "frontends/common/picture_scale.h"

#include <algorithm>
#include <cstdint>

std::vector<uint8_t> picture_scale_rgba(const uint8_t* pixels, int width, int height, const uint8_t* rgb,
                                        int transparent, int out_width, int out_height) {
    std::vector<uint8_t> out(size_t(std::max(out_width, 0)) * size_t(std::max(out_height, 0)) * 4, 0);
    if (width <= 0 || height <= 0 || out_width <= 0 || out_height <= 0) return out;
    // Source spans in units of 1 / (out size): output pixel i covers source [i*W, (i+1)*W) of
    // the source scaled by out size, so weights stay whole numbers.
    struct Span {
        int first, last;
        std::vector<int64_t> weight;   // per source pixel first..last
    };
    auto spans = [](int source, int target) {
        std::vector<Span> result;
        result.resize(size_t(target));
        for (int i = 0; i < target; i++) {
            int64_t lo = int64_t(i) * source, hi = int64_t(i + 1) * source;   // in 1/target units
            Span& s = result[size_t(i)];
            s.first = int(lo / target);
            s.last = int((hi - 1) / target);
            for (int j = s.first; j <= s.last; j++) {
                int64_t a = std::max(lo, int64_t(j) * target), b = std::min(hi, int64_t(j + 1) * target);
                s.weight.push_back(b - a);
            }
        }
        return result;
    };
    std::vector<Span> xs = spans(width, out_width), ys = spans(height, out_height);
    for (int oy = 0; oy < out_height; oy++) {
        const Span& sy = ys[size_t(oy)];
        for (int ox = 0; ox < out_width; ox++) {
            const Span& sx = xs[size_t(ox)];
            int64_t r = 0, g = 0, b = 0, a = 0, total = 0;
            for (int y = sy.first; y <= sy.last; y++) {
                int64_t wy = sy.weight[size_t(y - sy.first)];
                const uint8_t* row = pixels + size_t(y) * size_t(width);
                for (int x = sx.first; x <= sx.last; x++) {
                    int64_t w = wy * sx.weight[size_t(x - sx.first)];
                    total += w;
                    uint8_t p = row[x];
                    if (p == transparent) continue;
                    r += w * rgb[3 * p];
                    g += w * rgb[3 * p + 1];
                    b += w * rgb[3 * p + 2];
                    a += w;
                }
            }
            uint8_t* o = &out[(size_t(oy) * size_t(out_width) + size_t(ox)) * 4];
            if (a > 0) {   // colour over the opaque part only, so edges do not darken
                o[0] = uint8_t((r + a / 2) / a);
                o[1] = uint8_t((g + a / 2) / a);
                o[2] = uint8_t((b + a / 2) / a);
            }
            o[3] = uint8_t((a * 255 + total / 2) / total);
        }
    }
    return out;
}

std::vector<uint8_t> picture_nearest_indices(const std::vector<uint8_t>& rgba, const uint8_t* rgb) {
    std::vector<uint8_t> out(rgba.size() / 4);
    std::vector<int> cache(1 << 18, -1);   // by 6 bits of each component
    for (size_t i = 0; i < out.size(); i++) {
        const uint8_t* p = &rgba[4 * i];
        size_t key = size_t(p[0] >> 2) << 12 | size_t(p[1] >> 2) << 6 | size_t(p[2] >> 2);
        if (cache[key] < 0) {
            // The search looks from the bucket's own colour, so the answer does not depend on
            // which pixel met the bucket first.
            int q[3];
            for (int k = 0; k < 3; k++) q[k] = (p[k] & 0xFC) | (p[k] >> 6);
            int best = 0;
            int64_t best_distance = INT64_MAX;
            for (int c = 0; c < 256; c++) {
                int64_t dr = q[0] - rgb[3 * c], dg = q[1] - rgb[3 * c + 1], db = q[2] - rgb[3 * c + 2];
                int64_t d = dr * dr + dg * dg + db * db;
                if (d < best_distance) {
                    best_distance = d;
                    best = c;
                }
            }
            cache[key] = best;
        }
        out[i] = uint8_t(cache[key]);
    }
    return out;
}
