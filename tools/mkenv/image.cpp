// User pictures for the map: PNG and JPEG reading, and the centred square resampled into the
// map's stored orientation.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "tools/mkenv/mkenv.h"

namespace {

constexpr int IMAGE_SIDE_MAX = 8192;    // larger images are refused rather than held in memory

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool too_large(const std::string& path, long width, long height, std::string* error) {
    if (width > 0 && height > 0 && width <= IMAGE_SIDE_MAX && height <= IMAGE_SIDE_MAX) return false;
    *error = path + ": the image is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; at most " + std::to_string(IMAGE_SIDE_MAX) + " a side are taken";
    return true;
}

bool load_png(const std::string& path, RgbImage& image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = path + ": " + png.message;
        return false;
    }
    if (too_large(path, long(png.width), long(png.height), error)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        *error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    // Transparent parts show the black of the screen's background.
    for (size_t i = 0, n = size_t(image.width) * size_t(image.height); i < n; i++) {
        const unsigned alpha = rgba[4 * i + 3];
        for (int c = 0; c < 3; c++) image.rgb[3 * i + c] = uint8_t((rgba[4 * i + c] * alpha + 127) / 255);
    }
    return true;
}

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back
// to load_jpeg with the message kept.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_error_exit(j_common_ptr info) {
    JpegError* e = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->back, 1);
}

bool load_jpeg(const std::string& path, FILE* file, RgbImage& image, std::string* error) {
    jpeg_decompress_struct info;
    JpegError jerr;
    info.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = jpeg_error_exit;
    jerr.message[0] = 0;
    // Only plain C objects live between here and the jumps back.
    if (setjmp(jerr.back)) {
        jpeg_destroy_decompress(&info);
        *error = path + ": " + jerr.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (too_large(path, long(info.image_width), long(info.image_height), error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &image.rgb[size_t(info.output_scanline) * size_t(image.width) * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Averages blocks of factor x factor pixels, so that resampling a large image looks at all
// of its pixels rather than a few.
RgbImage shrink(const RgbImage& image, int x0, int y0, int side, int factor) {
    RgbImage out;
    out.width = out.height = side / factor;
    out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
    for (int y = 0; y < out.height; y++) {
        for (int x = 0; x < out.width; x++) {
            unsigned sum[3] = {0, 0, 0};
            for (int j = 0; j < factor; j++) {
                const uint8_t* p = &image.rgb[(size_t(y0 + y * factor + j) * size_t(image.width) +
                                               size_t(x0 + x * factor)) * 3];
                for (int i = 0; i < factor; i++, p += 3) {
                    for (int c = 0; c < 3; c++) sum[c] += p[c];
                }
            }
            for (int c = 0; c < 3; c++) {
                out.rgb[(size_t(y) * size_t(out.width) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t((sum[c] + unsigned(factor * factor) / 2) / unsigned(factor * factor));
            }
        }
    }
    return out;
}

}  // namespace

bool load_image(const std::string& path, RgbImage& image, std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char magic[8] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file.get());
    std::rewind(file.get());
    if (got >= 8 && png_sig_cmp(magic, 0, 8) == 0) return load_png(path, image, error);
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        return load_jpeg(path, file.get(), image, error);
    }
    *error = path + ": not a PNG or JPEG image";
    return false;
}

RgbImage picture_from_image(const RgbImage& image) {
    // The centred square, shrunk by whole steps while it stays at least twice the map's size.
    const int side = std::min(image.width, image.height);
    const int x0 = (image.width - side) / 2, y0 = (image.height - side) / 2;
    const int factor = std::max(1, side / (2 * MAP_SIDE));
    const RgbImage square = factor > 1 ? shrink(image, x0, y0, side, factor) : RgbImage{};
    const RgbImage& src = factor > 1 ? square : image;
    const int sx0 = factor > 1 ? 0 : x0, sy0 = factor > 1 ? 0 : y0;
    const int n = side / factor;   // the square's side in src

    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, n - 1);
        y = std::clamp(y, 0, n - 1);
        return double(src.rgb[(size_t(sy0 + y) * size_t(src.width) + size_t(sx0 + x)) * 3 + size_t(c)]);
    };

    RgbImage picture;
    picture.width = picture.height = MAP_SIDE;
    picture.rgb.resize(size_t(MAP_SIDE) * MAP_SIDE * 3);
    for (int row = 0; row < MAP_SIDE; row++) {
        for (int column = 0; column < MAP_SIDE; column++) {
            // Screen position -1 .. 1 spans the square's outer edges; bilinear between the
            // pixel centres, edge pixels held beyond them.
            const double px = (shown_x(column) + 1) / 2 * n - 0.5;
            const double py = (shown_y(row) + 1) / 2 * n - 0.5;
            const int ix = int(std::floor(px)), iy = int(std::floor(py));
            const double fx = px - ix, fy = py - iy;
            uint8_t* texel = &picture.rgb[(size_t(row) * MAP_SIDE + size_t(column)) * 3];
            for (int c = 0; c < 3; c++) {
                const double top = at(ix, iy, c) * (1 - fx) + at(ix + 1, iy, c) * fx;
                const double bottom = at(ix, iy + 1, c) * (1 - fx) + at(ix + 1, iy + 1, c) * fx;
                texel[c] = uint8_t(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return picture;
}
