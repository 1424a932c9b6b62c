// The env.map reader: blocks, stored or RDC-compressed, into the palette and the map.
#include "envmapfile/envmapfile.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

unsigned char palette[768];
unsigned char map[65536];
unsigned char inbuff[ENVMAP_BLOCK_MAX];
unsigned char outbuff[ENVMAP_BLOCK_MAX];

namespace {

constexpr char ENVMAP_NAME[] = "env.map";   // fixed: the map is always read from the current folder

int fail(char* error, size_t error_size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, error_size, format, args);
    va_end(args);
    return -1;
}

// Reads `count` bytes in full. On failure says whether the file ended (the given message)
// or could not be read (the system's reason).
bool read_all(std::FILE* file, const char* name, void* to, size_t count, const char* cut_off,
              char* error, size_t error_size) {
    if (std::fread(to, 1, count, file) == count) return true;
    if (std::ferror(file)) {
        fail(error, error_size, "Can't read %s: %s.\n", name, std::strerror(errno));
    } else {
        fail(error, error_size, "%s", cut_off);
    }
    return false;
}

}  // namespace

int envmap_read(std::FILE* file, const char* name, unsigned char* contents, char* error,
                size_t error_size) {
    int written = 0;
    for (;;) {
        unsigned char field[4];
        if (!read_all(file, name, field, 4, "Can't read block length.\n", error, error_size)) {
            return -1;
        }
        const int32_t length = int32_t(uint32_t(field[0]) | (uint32_t(field[1]) << 8) |
                                       (uint32_t(field[2]) << 16) | (uint32_t(field[3]) << 24));
        if (length == 0) break;

        // Checked before negating, so that the most negative length cannot overflow.
        if (length < -ENVMAP_BLOCK_MAX || length > ENVMAP_BLOCK_MAX) {
            return fail(error, error_size,
                        "Block of %u bytes in %s: a block holds at most %d bytes.\n",
                        length < 0 ? 0u - uint32_t(length) : uint32_t(length), name,
                        ENVMAP_BLOCK_MAX);
        }

        int size;
        if (length < 0) {
            size = -length;
            if (!read_all(file, name, outbuff, size_t(size), "Can't read uncompressed block.\n",
                          error, error_size)) {
                return -1;
            }
        } else {
            if (!read_all(file, name, inbuff, size_t(length), "Can't read compressed block.\n",
                          error, error_size)) {
                return -1;
            }
            size = rdc_decompress(inbuff, uint16_t(length), outbuff, ENVMAP_BLOCK_MAX);
            if (size < 0) {
                return fail(error, error_size,
                            "Bad compressed block in %s: it is malformed or decodes to more "
                            "than %d bytes.\n", name, ENVMAP_BLOCK_MAX);
            }
        }

        if (size > ENVMAP_CONTENTS_MAX - written) {
            return fail(error, error_size, "%s holds more than %d bytes of contents.\n", name,
                        ENVMAP_CONTENTS_MAX);
        }
        std::memcpy(contents + written, outbuff, size_t(size));
        written += size;
    }
    if (written < ENVMAP_CONTENTS_MIN) {
        return fail(error, error_size,
                    "%s holds %d bytes of contents; the palette and the map need %d.\n", name,
                    written, ENVMAP_CONTENTS_MIN);
    }
    return written;
}

void envmap_unpack(const unsigned char* contents, unsigned char* palette_out,
                   unsigned char* map_out) {
    std::memcpy(palette_out, contents + ENVMAP_PALETTE_OFFSET, ENVMAP_PALETTE_SIZE);
    // The file holds 8-bit components; the DAC takes 6-bit ones (255 becomes 63).
    for (int i = 0; i < ENVMAP_PALETTE_SIZE; i++) palette_out[i] = (unsigned char)(palette_out[i] >> 2);
    std::memcpy(map_out, contents + ENVMAP_MAP_OFFSET, ENVMAP_MAP_SIZE);
}

void do_decompress() {
    unsigned char* outraw = static_cast<unsigned char*>(std::malloc(ENVMAP_CONTENTS_MAX));
    if (!outraw) {
        std::puts("Fatal error: Allocation of outraw.");
        std::exit(1);   // a start-up failure: status 1 so that scripts see it
    }
    std::FILE* file = std::fopen(ENVMAP_NAME, "rb");
    if (!file) err_exit("Can't open %s: %s.\n", ENVMAP_NAME, std::strerror(errno));

    char error[160];
    const int length = envmap_read(file, ENVMAP_NAME, outraw, error, sizeof error);
    std::fclose(file);
    // The contents reach palette and map only once the whole file has been read and checked.
    if (length < 0) err_exit("%s", error);
    envmap_unpack(outraw, palette, map);
    std::free(outraw);
}

void err_exit(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::exit(1);
}
