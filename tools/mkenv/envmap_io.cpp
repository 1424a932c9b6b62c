// Quantising a picture to the map's 256 colours, and writing and reading env.map files.
#include <libimagequant.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "envmapfile/envmapfile.h"
#include "envmapfile/rdc.h"
#include "frontends/common/output_file.h"
#include "frontends/common/png_image.h"
#include "platform/video.h"
#include "tools/mkenv/mkenv.h"

namespace {

// The header's text; the reader skips the header, so this only names the file's kind.
constexpr char HEADER_TEXT[] = "glintorb env.map";
static_assert(sizeof HEADER_TEXT <= ENVMAP_HEADER_SIZE);

constexpr int DAC_BITS_DROPPED = 2;   // the reader keeps 6 of each component's 8 bits
constexpr float DITHERING = 0.5f;     // light dithering: smooth ramps without visible noise

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

void put_length(OutputFile& file, int32_t length) {
    const uint32_t v = uint32_t(length);
    const unsigned char field[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    file.write(field, 4);
}

}  // namespace

bool quantise(const RgbImage& picture, uint8_t* rgb, uint8_t* indices, std::string* error) {
    const size_t texels = size_t(MAP_SIDE) * MAP_SIDE;
    std::vector<uint8_t> rgba(texels * 4);
    for (size_t i = 0; i < texels; i++) {
        std::memcpy(&rgba[4 * i], &picture.rgb[3 * i], 3);
        rgba[4 * i + 3] = 255;
    }
    liq_attr* attr = liq_attr_create();
    if (!attr) {
        *error = "cannot start the colour quantiser";
        return false;
    }
    // Colour 0 is the screen's background (the frame buffer is cleared to 0), so it stays
    // black and the picture gets the other 255.
    liq_set_max_colors(attr, 255);
    liq_set_min_posterization(attr, DAC_BITS_DROPPED);   // colours as the 6-bit DAC shows them
    liq_set_speed(attr, 1);                              // best quality; one small image
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), MAP_SIDE, MAP_SIDE, 0);
    liq_result* result = nullptr;
    bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(result, DITHERING);
        ok = liq_write_remapped_image(result, image, indices, texels) == LIQ_OK;
    }
    if (ok) {
        const liq_palette* colours = liq_get_palette(result);
        std::memset(rgb, 0, ENVMAP_PALETTE_SIZE);
        for (unsigned i = 0; i < colours->count && i < 255; i++) {
            rgb[3 * (i + 1)] = colours->entries[i].r;
            rgb[3 * (i + 1) + 1] = colours->entries[i].g;
            rgb[3 * (i + 1) + 2] = colours->entries[i].b;
        }
        for (size_t i = 0; i < texels; i++) indices[i] = uint8_t(indices[i] + 1);
    } else {
        *error = "the colour quantiser failed";
    }
    if (result) liq_result_destroy(result);
    if (image) liq_image_destroy(image);
    liq_attr_destroy(attr);
    return ok;
}

bool write_envmap(const std::string& path, const uint8_t* rgb, const uint8_t* indices,
                  std::string* error) {
    std::vector<uint8_t> contents(ENVMAP_CONTENTS_MIN, 0);
    std::memcpy(contents.data(), HEADER_TEXT, sizeof HEADER_TEXT);
    std::memcpy(&contents[ENVMAP_PALETTE_OFFSET], rgb, ENVMAP_PALETTE_SIZE);
    std::memcpy(&contents[ENVMAP_MAP_OFFSET], indices, ENVMAP_MAP_SIZE);

    // One output file: a reader never sees half a map.
    OutputFile file;
    if (!file.open(path, error)) return false;
    unsigned char packed[ENVMAP_BLOCK_MAX];
    for (size_t at = 0; at < contents.size(); at += ENVMAP_BLOCK_MAX) {
        const uint16_t n = uint16_t(std::min<size_t>(ENVMAP_BLOCK_MAX, contents.size() - at));
        // The compressor needs a table holding only positions of this block.
        std::fill(std::begin(hash_tbl), std::end(hash_tbl), nullptr);
        const int length = rdc_compress(&contents[at], n, packed, hash_tbl, RDC_HASH_LEN);
        // A positive result is a compressed block, a negative one a stored block of -result
        // bytes: either way the result is the block's length field.
        put_length(file, length);
        file.write(packed, size_t(length < 0 ? -length : length));
    }
    put_length(file, 0);
    return file.commit(error);   // says so when a write failed
}

bool read_envmap(const std::string& path, uint8_t* rgb, uint8_t* indices, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> contents(ENVMAP_CONTENTS_MAX);
    std::vector<char> message(path.size() + 160);   // room for the longest message with the path
    if (envmap_read(file.get(), path.c_str(), contents.data(), message.data(), message.size()) < 0) {
        *error = message.data();
        if (!error->empty() && error->back() == '\n') error->pop_back();
        return false;
    }
    uint8_t dac[ENVMAP_PALETTE_SIZE];
    envmap_unpack(contents.data(), dac, indices);
    dac_to_rgb(dac, rgb);
    return true;
}
