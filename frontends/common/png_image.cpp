// Indexed PNG writing and reading with libpng.
#include "frontends/common/png_image.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "frontends/common/output_file.h"
#include "platform/video.h"

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;
}  // namespace

namespace {

void write_to_output(png_structp png, png_bytep data, size_t size) {
    // png_error does not return: it jumps to the setjmp in png_write_rows, which takes the real
    // reason from the OutputFile and not from this text.
    if (!static_cast<OutputFile*>(png_get_io_ptr(png))->write(data, size)) png_error(png, "write failed");
}

// Given no flush function, libpng would use its own, which treats the io pointer as a FILE*. Here
// that pointer is an OutputFile, whose commit writes out what is held.
void flush_nothing(png_structp) {}

// One PNG of 8-bit samples: `colour_type` PNG_COLOR_TYPE_PALETTE with `rgb`, or
// PNG_COLOR_TYPE_RGBA; rows of `row_bytes` bytes. Written as one output file.
bool png_write_rows(const std::string& path, int width, int height, int colour_type, const uint8_t* rows,
                    size_t row_bytes, const uint8_t* rgb, std::string* error) {
    OutputFile file;
    if (!file.open(path, error)) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Takes a null `png` as well, so it serves whichever of the two creations failed. The part
        // file goes with `file`.
        png_destroy_write_struct(&png, nullptr);
        if (error) *error = "out of memory writing " + path;
        return false;
    }
    // Any libpng error from here on lands in this branch. failure() is empty when libpng itself
    // objected, for example to a width of 0, and the general message is used then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = file.failure().empty() ? "cannot write " + path : file.failure();
        file.abandon();
        return false;
    }
    png_set_write_fn(png, &file, write_to_output, flush_nothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_color colours[256];
        // All 256 entries are written, so `rgb` must hold 768 bytes however few colours the
        // picture uses. libpng keeps its own copy, so the array may end with this block.
        for (int i = 0; i < 256; i++) {
            colours[i].red = rgb[3 * i];
            colours[i].green = rgb[3 * i + 1];
            colours[i].blue = rgb[3 * i + 2];
        }
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    for (int row = 0; row < height; row++) {
        // The offset is worked out in size_t, so a large picture does not overflow an int.
        png_write_row(png, const_cast<png_bytep>(rows + size_t(row) * row_bytes));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Only now does the picture appear under `path`. Held bytes may be written out for the first
    // time here, so this can still fail.
    return file.commit(error);
}

}  // namespace

bool png_write_indexed(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* rgb, std::string* error) {
    return png_write_rows(path, width, height, PNG_COLOR_TYPE_PALETTE, pixels, size_t(width), rgb, error);
}

bool png_write_rgba(const std::string& path, int width, int height, const uint8_t* rgba, std::string* error) {
    return png_write_rows(path, width, height, PNG_COLOR_TYPE_RGBA, rgba, size_t(width) * 4, nullptr, error);
}

bool png_write_screen(const std::string& path, int width, int height, const uint8_t* pixels,
                      const uint8_t* dac, std::string* error) {
    // Three bytes for each of 256 colours, the form png_write_indexed reads.
    uint8_t rgb[768];
    dac_to_rgb(dac, rgb);
    return png_write_indexed(path, width, height, pixels, rgb, error);
}

bool png_read_indexed(const std::string& path, IndexedImage& image, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        if (error) *error = "out of memory reading " + path;
        return false;
    }
    // An error while rows are read leaves `image` partly filled, so callers must not use it after
    // a false answer.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error) *error = "cannot read " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // The rows below are read at one byte a pixel, so a 4-bit palette or a true-colour picture is
    // refused here and not converted.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error) *error = path + " is not an 8-bit indexed PNG";
        return false;
    }
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // A palette may be shorter than 256. With 16 colours, bytes 48 to 767 stay 0, so `rgb` has its
    // full size and higher indices read as black.
    image.rgb.assign(768, 0);
    for (int i = 0; i < count && i < 256; i++) {
        image.rgb[3 * i] = colours[i].red;
        image.rgb[3 * i + 1] = colours[i].green;
        image.rgb[3 * i + 2] = colours[i].blue;
    }
    // libpng writes straight into this buffer, so it must have its full size before the first row.
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (int row = 0; row < image.height; row++) {
        png_read_row(png, image.pixels.data() + size_t(row) * size_t(image.width), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool png_read_rgba(const std::string& path, int max_side, int& width, int& height, std::vector<uint8_t>& rgba,
                   std::string* error) {
    png_image image{};
    // libpng's simplified interface wants the version set and the rest zeroed. It reports errors
    // by return value and `message`, so no setjmp is needed here.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = path + ": " + image.message;
        return false;
    }
    // Only the header has been read so far, so the limit holds before the pixels are allocated: a
    // `max_side` of 4096 bounds them to 64 MiB. It must not be negative, as the cast would make it
    // a huge limit.
    if (image.width == 0 || image.height == 0 || image.width > uint32_t(max_side) || image.height > uint32_t(max_side)) {
        png_image_free(&image);
        if (error) *error = path + ": not a picture of at most " + std::to_string(max_side) + " pixels a side";
        return false;
    }
    // Has libpng convert whatever the file holds to 8-bit RGBA. PNG_IMAGE_SIZE counts bytes from
    // this format, so it must be set first.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        if (error) *error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // The results are handed over only after a complete read, so a failure leaves the caller's
    // values as they were.
    width = int(image.width);
    height = int(image.height);
    rgba = std::move(pixels);
    return true;
}
