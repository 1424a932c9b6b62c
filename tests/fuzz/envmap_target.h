// The env.map reader and the RDC decoder on arbitrary bytes. Every buffer is a heap block of
// exactly its size, so AddressSanitizer sees any read or write past it.
#pragma once

#include <memory>
#include <vector>

#include "envmapfile/envmapfile.h"
#include "fuzz/fuzz_support.h"

// The bytes as a whole env.map file: either refused with a message, or contents of a valid
// length whose palette comes out as 6-bit values.
inline void fuzz_envmap_read(const uint8_t* data, size_t size) {
    std::FILE* file = fuzz_open_bytes(data, size);
    FUZZ_CHECK(file != nullptr, "no stream over %zu bytes", size);
    std::unique_ptr<unsigned char[]> contents(new unsigned char[ENVMAP_CONTENTS_MAX]);
    char error[160] = "";
    const int length = envmap_read(file, "env.map", contents.get(), error, sizeof error);
    std::fclose(file);
    if (length < 0) {
        FUZZ_CHECK(length == -1, "result %d", length);
        const size_t n = std::strlen(error);
        FUZZ_CHECK(n > 0 && error[n - 1] == '\n', "message \"%s\"", error);
        return;
    }
    FUZZ_CHECK(length >= ENVMAP_CONTENTS_MIN && length <= ENVMAP_CONTENTS_MAX, "length %d", length);
    std::unique_ptr<unsigned char[]> pal(new unsigned char[ENVMAP_PALETTE_SIZE]);
    std::unique_ptr<unsigned char[]> texels(new unsigned char[ENVMAP_MAP_SIZE]);
    envmap_unpack(contents.get(), pal.get(), texels.get());
    for (int i = 0; i < ENVMAP_PALETTE_SIZE; i++) {
        FUZZ_CHECK(pal[i] <= 63 && pal[i] == contents[ENVMAP_PALETTE_OFFSET + i] >> 2,
                   "palette byte %d is %d", i, pal[i]);
    }
    FUZZ_CHECK(std::memcmp(texels.get(), contents.get() + ENVMAP_MAP_OFFSET, ENVMAP_MAP_SIZE) == 0,
               "the map is not the contents' bytes 800 onward");
}

// The bytes as one compressed block, decoded into an output area whose size the first two
// bytes choose (up to a whole block): refused, or at most the area's size written.
inline void fuzz_rdc_decompress(const uint8_t* data, size_t size) {
    FuzzReader reader(data, size);
    const int out_size = reader.u16() % (ENVMAP_BLOCK_MAX + 1);
    size_t length = reader.left();
    if (length > 65535) length = 65535;
    std::vector<unsigned char> block(reader.rest(), reader.rest() + length);
    block.shrink_to_fit();
    std::unique_ptr<unsigned char[]> out(new unsigned char[out_size > 0 ? out_size : 1]);
    const int written = rdc_decompress(block.data(), uint16_t(length), out.get(), out_size);
    FUZZ_CHECK(written == -1 || (written >= 0 && written <= out_size),
               "wrote %d into an area of %d", written, out_size);
    if (length == 0) FUZZ_CHECK(written == 0, "an empty block decoded to %d", written);
}
