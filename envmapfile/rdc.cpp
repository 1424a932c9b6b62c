// The RDC block codec: the env.map reader's decoder and the map maker's compressor.
#include "envmapfile/rdc.h"

#include <cstring>

const unsigned char* hash_tbl[RDC_HASH_LEN];

namespace {

// Command numbers (the high four bits of a command byte).
constexpr unsigned CMD_SHORT_RUN = 0;    // n + 3 copies of b
constexpr unsigned CMD_LONG_RUN = 1;     // n + 16 h + 19 copies of b
constexpr unsigned CMD_LONG_COPY = 2;    // k + 16 bytes from n + 16 h + 3 back
                                         // 3 to 15: that many bytes from n + 16 h + 3 back

constexpr int RUN_MAX = 4114;            // longest run one item carries
constexpr int COPY_MAX = 271;            // longest copy one item carries
constexpr unsigned WINDOW = 4098;        // farthest a copy reaches back
constexpr int ITEMS_PER_GROUP = 16;      // items per control word
constexpr int GROUP_MAX_BYTES = 48;      // the most a group's items can write (3 bytes each)

void store_control(unsigned char* at, unsigned bits) {
    at[0] = (unsigned char)(bits & 0xFF);
    at[1] = (unsigned char)((bits >> 8) & 0xFF);
}

}  // namespace

int rdc_compress(const unsigned char* inbuff, uint16_t inbuff_len, unsigned char* outbuff,
                 const unsigned char** hash_tbl, uint16_t hash_len) {
    const int len = inbuff_len;
    const unsigned mask = unsigned(hash_len) - 1;
    // The output may not grow past len - 48 bytes before a group starts, so that the group's
    // 16 items (3 bytes at most each) still fit in len bytes. Kept as a signed offset: for
    // inputs under 48 bytes the limit is negative and only a single group can compress.
    const int out_limit = len - GROUP_MAX_BYTES;

    if (len <= 18) {   // too short for any item to pay
        std::memcpy(outbuff, inbuff, size_t(len));
        return -len;
    }

    const unsigned char* in = inbuff;
    const unsigned char* const in_end = inbuff + len;
    unsigned char* ctrl = outbuff;     // where the current group's control word goes
    unsigned char* out = outbuff + 2;
    unsigned ctrl_bits = 0;
    int ctrl_cnt = 0;

    while (in < in_end) {
        if (++ctrl_cnt == ITEMS_PER_GROUP + 1) {
            store_control(ctrl, ctrl_bits);
            ctrl_cnt = 1;
            ctrl = out;
            out += 2;
            if (out - outbuff > out_limit) {
                std::memcpy(outbuff, inbuff, size_t(len));
                return -len;
            }
        }

        const unsigned char* const anchor = in;
        const unsigned char x = *in++;
        while (in < in_end && *in == x && in - anchor < RUN_MAX) in++;
        int r = int(in - anchor);

        if (r >= 3) {
            if (r <= 18) {
                *out++ = (unsigned char)(r - 3);
            } else {
                r -= 19;
                *out++ = (unsigned char)((CMD_LONG_RUN << 4) + (r & 0x0F));
                *out++ = (unsigned char)(r >> 4);
            }
            *out++ = x;
            ctrl_bits = (ctrl_bits << 1) | 1;
            continue;
        }

        in = anchor;
        if (in_end - anchor > 2) {
            const unsigned b0 = anchor[0], b1 = anchor[1], b2 = anchor[2];
            const unsigned hash = ((((b0 & 0x0F) << 8) | b1) ^ ((b0 >> 4) | (b2 << 4))) & mask;
            const unsigned char* candidate = hash_tbl[hash];
            hash_tbl[hash] = anchor;
            // The distance is taken as a 16-bit unsigned difference, as the codec always has.
            unsigned gap = candidate ? uint16_t(anchor - candidate) : 0;
            if (candidate && gap <= WINDOW) {
                // A match stops when the candidate reaches the anchor, so a copy never
                // covers bytes it writes itself.
                while (in < in_end && candidate < anchor && *candidate == *in &&
                       in - anchor < COPY_MAX) {
                    in++;
                    candidate++;
                }
                const int g = int(in - anchor);
                if (g >= 3) {
                    gap -= 3;
                    if (g <= 15) {
                        *out++ = (unsigned char)((g << 4) | (gap & 0x0F));
                        *out++ = (unsigned char)(gap >> 4);
                    } else {
                        *out++ = (unsigned char)((CMD_LONG_COPY << 4) | (gap & 0x0F));
                        *out++ = (unsigned char)(gap >> 4);
                        *out++ = (unsigned char)(g - 16);
                    }
                    ctrl_bits = (ctrl_bits << 1) | 1;
                    continue;
                }
            }
        }

        *out++ = x;   // a literal
        in = anchor + 1;
        ctrl_bits <<= 1;
    }

    // The last group's bits move up to the top of its word; the bits below its last item stay 0.
    ctrl_bits <<= ITEMS_PER_GROUP - ctrl_cnt;
    store_control(ctrl, ctrl_bits);
    return int(out - outbuff);
}

int rdc_decompress(const unsigned char* inbuff, uint16_t inbuff_len, unsigned char* outbuff,
                   int outbuff_size) {
    const unsigned char* in = inbuff;
    const unsigned char* const in_end = inbuff + inbuff_len;
    int out = 0;   // bytes written so far
    unsigned ctrl_mask = 0;
    unsigned ctrl_bits = 0;

    while (in < in_end) {
        ctrl_mask >>= 1;
        if (ctrl_mask == 0) {
            if (in_end - in < 2) return -1;   // control word cut off
            ctrl_bits = unsigned(in[0]) | (unsigned(in[1]) << 8);
            in += 2;
            ctrl_mask = 0x8000;
        }
        if (in >= in_end) return -1;          // a control word with no item after it

        if ((ctrl_bits & ctrl_mask) == 0) {   // a literal
            if (out >= outbuff_size) return -1;
            outbuff[out++] = *in++;
            continue;
        }

        const unsigned cmd = *in >> 4;
        const unsigned n = *in & 0x0F;
        in++;
        const int item_rest = (cmd == CMD_LONG_RUN || cmd == CMD_LONG_COPY) ? 2 : 1;
        if (in_end - in < item_rest) return -1;   // item cut off

        if (cmd == CMD_SHORT_RUN || cmd == CMD_LONG_RUN) {
            int count;
            if (cmd == CMD_SHORT_RUN) {
                count = int(n) + 3;
            } else {
                count = int(n) + 16 * int(*in++) + 19;
            }
            const unsigned char b = *in++;
            if (count > outbuff_size - out) return -1;
            std::memset(outbuff + out, b, size_t(count));
            out += count;
            continue;
        }

        const int offset = int(n) + 16 * int(*in++) + 3;
        int count;
        if (cmd == CMD_LONG_COPY) {
            count = int(*in++) + 16;
        } else {
            count = int(cmd);
        }
        if (offset > out) return -1;                    // reaches before the output's start
        if (count > outbuff_size - out) return -1;      // past the output's room
        // Byte by byte, so a copy longer than its offset repeats the bytes it has just written.
        unsigned char* dst = outbuff + out;
        const unsigned char* src = dst - offset;
        for (int i = 0; i < count; i++) dst[i] = src[i];
        out += count;
    }
    return out;
}
