// The GIF encoder with giflib: changed rectangles, transparency, frames longer than a GIF
// frame can say.
#include "frontends/common/gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

GifFileType* as_gif(void* p) { return static_cast<GifFileType*>(p); }

// GIF frames give their delay in 16 bits of hundredths.
constexpr int GIF_MAX_DELAY_CS = 65535;

// giflib's output: into the output file.
int write_to_output(GifFileType* gif, const GifByteType* data, int size) {
    return static_cast<OutputFile*>(gif->UserData)->write(data, size_t(size)) ? size : 0;
}

ColorMapObject* make_map(const uint8_t* rgb) {
    GifColorType colours[256];
    for (int i = 0; i < 256; i++) {
        colours[i].Red = rgb[3 * i];
        colours[i].Green = rgb[3 * i + 1];
        colours[i].Blue = rgb[3 * i + 2];
    }
    return GifMakeMapObject(256, colours);
}

}  // namespace

bool gif_recording_built() { return true; }

// ---- GifFile ----------------------------------------------------------------------------------

bool GifFile::fail(const char* what, int code, std::string* error) {
    if (error) {
        *error = output_.failure().empty() ? "cannot write " + path_ + ": " + what + " (" + GifErrorString(code) + ")"
                                           : output_.failure();
    }
    abandon();
    return false;
}

bool GifFile::open(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error) {
    abandon();
    path_ = path;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        if (error) *error = "cannot write " + path + ": a GIF is 1 to 65535 pixels each way";
        return false;
    }
    if (!output_.open(path, error)) return false;
    int code = 0;
    GifFileType* gif = EGifOpen(&output_, write_to_output, &code);
    if (gif == nullptr) {
        output_.abandon();
        if (error) *error = "cannot write " + path + ": " + GifErrorString(code);
        return false;
    }
    gif_ = gif;
    width_ = width;
    height_ = height;
    global_rgb_.assign(rgb, rgb + 768);
    shown_.assign(size_t(width) * size_t(height), 0);
    shown_rgb_ = global_rgb_;
    frames_ = 0;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = make_map(rgb);
    int result = EGifPutScreenDesc(gif, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (result != GIF_OK) return fail("screen", gif->Error, error);
    // NETSCAPE2.0: play the frames in a loop for ever (loop count 0).
    static unsigned char application[] = "NETSCAPE2.0";
    unsigned char loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif, 11, application) != GIF_OK ||
        EGifPutExtensionBlock(gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif) != GIF_OK) {
        return fail("loop", gif->Error, error);
    }
    return true;
}

bool GifFile::put(const uint8_t* pixels, const uint8_t* rgb, int delay_cs, std::string* error) {
    GifFileType* gif = as_gif(gif_);
    if (gif == nullptr) return false;
    const size_t W = size_t(width_);
    bool global_colours = std::memcmp(rgb, global_rgb_.data(), 768) == 0;
    bool same_colours = std::memcmp(rgb, shown_rgb_.data(), 768) == 0;

    // The rectangle that changed; the whole canvas for the first frame and after a change of
    // colours, since what shows through a transparent pixel is in the old ones.
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (frames_ > 0 && same_colours) {
        left = width_;
        top = height_;
        right = -1;
        bottom = -1;
        for (int y = 0; y < height_; y++) {
            const uint8_t* now = pixels + size_t(y) * W;
            const uint8_t* before = shown_.data() + size_t(y) * W;
            if (std::memcmp(now, before, W) == 0) continue;
            int x0 = 0, x1 = width_ - 1;
            while (now[x0] == before[x0]) x0++;
            while (now[x1] == before[x1]) x1--;
            left = std::min(left, x0);
            right = std::max(right, x1);
            top = std::min(top, y);
            bottom = y;
        }
        if (right < 0) {   // nothing changed: one pixel, as it is, carries the delay
            left = right = top = bottom = 0;
        }
    }

    // A transparent index for the pixels that stayed: one the changed pixels do not use. When
    // they use all 256, the rectangle is stored as it is.
    int transparent = NO_TRANSPARENT_COLOR;
    if (frames_ > 0 && same_colours) {
        std::array<bool, 256> used{};
        for (int y = top; y <= bottom; y++) {
            const uint8_t* now = pixels + size_t(y) * W;
            const uint8_t* before = shown_.data() + size_t(y) * W;
            for (int x = left; x <= right; x++) {
                if (now[x] != before[x]) used[now[x]] = true;
            }
        }
        for (int i = 255; i >= 0; i--) {
            if (!used[size_t(i)]) {
                transparent = i;
                break;
            }
        }
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delay_cs, 0, GIF_MAX_DELAY_CS);
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) {
        return fail("frame control", gif->Error, error);
    }
    int rect_width = right - left + 1, rect_height = bottom - top + 1;
    ColorMapObject* local = global_colours ? nullptr : make_map(rgb);
    int result = EGifPutImageDesc(gif, left, top, rect_width, rect_height, false, local);
    if (local) GifFreeMapObject(local);
    if (result != GIF_OK) return fail("frame", gif->Error, error);
    rows_.resize(size_t(rect_width));
    for (int y = top; y <= bottom; y++) {
        const uint8_t* now = pixels + size_t(y) * W + size_t(left);
        const uint8_t* before = shown_.data() + size_t(y) * W + size_t(left);
        for (int x = 0; x < rect_width; x++) {
            rows_[size_t(x)] = (transparent >= 0 && now[x] == before[x]) ? uint8_t(transparent) : now[x];
        }
        if (EGifPutLine(gif, rows_.data(), rect_width) != GIF_OK) return fail("frame", gif->Error, error);
    }
    // giflib keeps its own copy of a frame's colours and forgets it, unfreed, at the next frame
    // without any: done with it here.
    if (gif->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    std::memcpy(shown_.data(), pixels, shown_.size());
    shown_rgb_.assign(rgb, rgb + 768);
    frames_++;
    return true;
}

bool GifFile::finish(std::string* error) {
    GifFileType* gif = as_gif(gif_);
    if (gif == nullptr) return false;
    gif_ = nullptr;
    int code = 0;
    if (EGifCloseFile(gif, &code) != GIF_OK) {
        if (error) *error = output_.failure().empty() ? "cannot write " + path_ + " (" + GifErrorString(code) + ")"
                                                       : output_.failure();
        output_.abandon();
        return false;
    }
    return output_.commit(error);
}

void GifFile::abandon() {
    GifFileType* gif = as_gif(gif_);
    gif_ = nullptr;
    int code = 0;
    if (gif != nullptr) EGifCloseFile(gif, &code);
    output_.abandon();
}

// ---- GifEncoder -------------------------------------------------------------------------------

namespace {

// The recorder's frames as GifFile frames: the file is opened at the first frame, with its
// colours as the global palette, and each frame's delay is its time in hundredths.
class GifEncoder final : public FrameEncoder {
public:
    int min_frame_cs() const override { return GIF_MIN_DELAY_CS; }

    bool open(const std::string& path, int width, int height, int, std::string* error) override {
        file_.abandon();
        path_ = path;
        width_ = width;
        height_ = height;
        if (width < 1 || height < 1 || width > 65535 || height > 65535) {
            if (error) *error = "cannot write " + path + ": a GIF is 1 to 65535 pixels each way";
            return false;
        }
        return true;
    }

    bool add(const EncoderFrame& frame, std::string* error) override {
        if (!file_.is_open() && !file_.open(path_, width_, height_, frame.rgb, error)) return false;
        uint64_t delay = frame.end_cs > frame.start_cs ? frame.end_cs - frame.start_cs : 0;
        delay = std::max<uint64_t>(delay, GIF_MIN_DELAY_CS);
        // Longer than one frame can say: the same picture again carries the rest, and no
        // part is left shorter than the shortest delay.
        while (delay > 0) {
            int part = int(std::min<uint64_t>(delay, GIF_MAX_DELAY_CS));
            if (delay - uint64_t(part) > 0 && delay - uint64_t(part) < GIF_MIN_DELAY_CS) part -= GIF_MIN_DELAY_CS;
            if (!file_.put(frame.pixels, frame.rgb, part, error)) return false;
            delay -= uint64_t(part);
        }
        return true;
    }

    bool finish(std::string* error) override {
        if (!file_.is_open()) {
            if (error) *error = "nothing recorded for " + path_ + ": no frame was presented";
            return false;
        }
        return file_.finish(error);
    }

    void abandon() override { file_.abandon(); }
    int frames() const override { return file_.frames(); }

private:
    GifFile file_;
    std::string path_;
    int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<FrameEncoder> make_gif_encoder(std::string*) { return std::make_unique<GifEncoder>(); }
