// Reads an animated GIF back through giflib's decoder and composes its frames the way a
// viewer shows them: each image drawn over the canvas, transparent pixels leaving it as it was.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Whether a recording to `path` left a part file (PATH.part-...) beside it.
inline bool part_file_left(const std::string& path) {
    const std::filesystem::path target(path);
    const std::string prefix = target.filename().string() + ".part";
    std::error_code failure;
    // With the error code passed in, a folder that cannot be opened gives an empty walk and the
    // answer false. That includes a bare file name, whose parent path is empty, so callers pass a
    // path with its folder.
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), failure)) {
        // Looking for the prefix at position 0 alone makes this a starts-with test: for x.gif it
        // matches x.gif.part itself as well as longer names that begin so.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The pixels are palette indices, not colours, so two frames that look different can have equal
// pixels; a full comparison takes rgb as well.
struct DecodedFrame {
    std::vector<uint8_t> pixels;   // the whole canvas after this image
    std::vector<uint8_t> rgb;      // the colours its image was drawn with (768 bytes)
    int delay_cs = 0;
    int left = 0, top = 0, width = 0, height = 0;   // the image's rectangle
    // -1 stands for no transparent index.
    int transparent = -1;
};

// While ok is false, only error is filled in.
struct DecodedGif {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool loops = false;            // carries NETSCAPE2.0 with loop count 0
    std::vector<DecodedFrame> frames;
};

inline DecodedGif gif_decode(const std::string& path) {
    DecodedGif out;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (gif == nullptr) {
        out.error = std::string("cannot open: ") + GifErrorString(code);
        return out;
    }
    // All images and their extensions are loaded here, before the loop indexes them. The reason
    // for a failure is kept in gif, so it is read before closing releases it.
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = std::string("cannot decode: ") + GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    std::vector<uint8_t> canvas(size_t(out.width) * size_t(out.height), uint8_t(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; e++) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The name block is followed by a block of three bytes: 1, then the loop count, low
            // byte first. The bytes 1, 0, 0 therefore mean endless repetition.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
                e + 1 < image.ExtensionBlockCount && image.ExtensionBlocks[e + 1].ByteCount == 3) {
                const GifByteType* loop = image.ExtensionBlocks[e + 1].Bytes;
                out.loops = loop[0] == 1 && loop[1] == 0 && loop[2] == 0;
            }
        }
        GraphicsControlBlock control{};
        // Index 0 is a valid colour, so a merely zeroed block would make it transparent.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& d = image.ImageDesc;
        // An image's own colour map goes before the global one; with neither, rgb stays all zero.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        DecodedFrame frame;
        frame.delay_cs = control.DelayTime;
        frame.transparent = control.TransparentColor;
        frame.left = d.Left;
        frame.top = d.Top;
        frame.width = d.Width;
        frame.height = d.Height;
        frame.rgb.assign(768, 0);
        for (int c = 0; map && c < map->ColorCount && c < 256; c++) {
            frame.rgb[size_t(3 * c)] = map->Colors[c].Red;
            frame.rgb[size_t(3 * c + 1)] = map->Colors[c].Green;
            frame.rgb[size_t(3 * c + 2)] = map->Colors[c].Blue;
        }
        for (int y = 0; y < d.Height; y++) {
            for (int x = 0; x < d.Width; x++) {
                int p = image.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
                // p is 0 to 255, so with no transparent index (-1) every pixel is drawn.
                if (p == control.TransparentColor) continue;
                int cx = d.Left + x, cy = d.Top + y;
                if (cx < out.width && cy < out.height) canvas[size_t(cy) * size_t(out.width) + size_t(cx)] = uint8_t(p);
            }
        }
        // A copy, because the canvas carries on into the next image; disposal modes are not
        // applied.
        frame.pixels = canvas;
        out.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &code);
    out.ok = true;
    return out;
}
