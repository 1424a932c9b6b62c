// rdc_compress then rdc_decompress gives the input back, for any input of up to 65535 bytes;
// the compressor writes no more than the input's size and a refusal is an unchanged copy.
#pragma once

#include <algorithm>
#include <memory>

#include "envmapfile/rdc.h"
#include "fuzz/fuzz_support.h"

inline void fuzz_rdc_roundtrip(const uint8_t* data, size_t size) {
    const size_t length = std::min<size_t>(size, 65535);
    // Exact-size heap blocks: the compressor's output area is the input's size, which its
    // interface promises is enough.
    std::unique_ptr<unsigned char[]> input(new unsigned char[length + (length == 0)]);
    std::unique_ptr<unsigned char[]> packed(new unsigned char[length + (length == 0)]);
    std::unique_ptr<unsigned char[]> unpacked(new unsigned char[length + (length == 0)]);
    if (length) std::memcpy(input.get(), data, length);

    std::fill(std::begin(hash_tbl), std::end(hash_tbl), nullptr);   // a fresh table per block
    const int result = rdc_compress(input.get(), uint16_t(length), packed.get(), hash_tbl, RDC_HASH_LEN);
    if (result <= 0) {
        FUZZ_CHECK(result == -int(length), "refusal %d for %zu bytes", result, length);
        FUZZ_CHECK(length == 0 || std::memcmp(packed.get(), input.get(), length) == 0,
                   "a refused block is not an unchanged copy");
        FUZZ_CHECK(length >= 19 || result == -int(length), "short block compressed");
        return;
    }
    FUZZ_CHECK(length >= 19 && size_t(result) <= length, "compressed %zu bytes to %d", length, result);
    const int back = rdc_decompress(packed.get(), uint16_t(result), unpacked.get(), int(length));
    FUZZ_CHECK(back == int(length), "%zu bytes compressed to %d came back as %d", length, result, back);
    FUZZ_CHECK(std::memcmp(unpacked.get(), input.get(), length) == 0,
               "%zu bytes compressed to %d came back different", length, result);
}
