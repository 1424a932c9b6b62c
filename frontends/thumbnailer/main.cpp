// glintorb-thumbnailer: a file manager's thumbnail of a model. glintorb-headless draws the
// model with the installed default map, framed (--fit-view: the program's zoom keys bring the
// model as the first camera sees it into the frame's centre square); that square is averaged
// down to the size asked for, with the background transparent, and written as a PNG.
//
//   glintorb-thumbnailer -s SIZE INPUT OUTPUT.png
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/common/framing.h"
#include "frontends/common/headless_job.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/options.h"
#include "frontends/common/output_file.h"
#include "frontends/common/picture_scale.h"
#include "frontends/common/png_image.h"

namespace {

// Desktops wait a few seconds for a thumbnail; a model that takes longer (to import, or to
// draw) is given up.
constexpr int THUMBNAIL_TIMEOUT_MS = 5000;
constexpr int THUMBNAIL_MAX_SIZE = 1024;
// The frame's clear value: the frame buffer is cleared to colour 0 before every frame, and
// the maps glintorb-mkenv writes keep colour 0 for that background, so a pixel of colour 0
// is one no triangle covered.
constexpr int BACKGROUND_INDEX = 0;

int size = 0, fill = FRAMING_DEFAULT_FILL;
std::string chosen_map;

const OptionTable COMMAND = {
    "glintorb-thumbnailer",
    "usage: glintorb-thumbnailer -s SIZE [--map FILE|NAME] INPUT OUTPUT.png\n"
    "Draws the whole model INPUT as glintorb shows it, on a transparent background, into a\n"
    "square PNG of SIZE pixels (at most 768). INPUT is a PLG file, or any format\n"
    "glintorb-import reads when it is installed. A model with no polygon to draw is a\n"
    "failure. On failure nothing is written.\n",
    {
        {{"-s"}, "SIZE", "the thumbnail's side in pixels, 1 to 1024 (at most 768 are drawn)",
         option_int(size, 1, THUMBNAIL_MAX_SIZE, "-s takes 1 to 1024 pixels")},
        {{"--fill"}, "PERCENT", "the share of the side the model fills, 10 to 100 (default 85)",
         option_int(fill, 10, 100, "--fill takes 10 to 100")},
        map_option(chosen_map),
    },
    "Exit status: 0 written, 1 failed, 2 bad usage.\n"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional = COMMAND.parse(argc, argv);
    if (size == 0 || positional.size() != 2) COMMAND.usage_error("give -s SIZE, the model and the PNG to write");
    const std::string& model = positional[0];
    const std::string& output = positional[1];

    std::string error;
    std::string envmap = chosen_map.empty() ? tool_envmap(false, &error) : chosen_map;
    if (envmap.empty()) return COMMAND.failed(error);
    if (!output_name_allowed(output, &error)) return COMMAND.failed(error);
    HeadlessJob job;
    if (!job.prepare(model, envmap, &error)) return COMMAND.failed(error);
    // 640 x 480 has square pixels and a centre square of 480 for sizes up to 480; larger ones
    // take 1024 x 768.
    const char* mode_key = size <= 480 ? "3 " : "5 ";
    ChildResult run = job.run({"--fit-view", "--fill", std::to_string(fill), "--ticks-per-frame", "1", "--keys", "1:+esc",
                               "--shot", "1:first.png"},
                              {}, mode_key, THUMBNAIL_TIMEOUT_MS);
    IndexedImage frame;
    if (run.status != 0 || !png_read_indexed(job.file("first.png"), frame, &error)) {
        return COMMAND.failed(fit_failure("no thumbnail", model, run));
    }
    // The model is framed about the frame's centre, within its shorter side: that square.
    int side = std::min(frame.width, frame.height);
    std::vector<uint8_t> square(size_t(side) * side);
    for (int row = 0; row < side; row++) {
        const uint8_t* from = frame.pixels.data() + size_t(row + (frame.height - side) / 2) * frame.width +
                              (frame.width - side) / 2;
        std::copy(from, from + side, square.begin() + ptrdiff_t(row) * side);
    }
    int width = std::min(size, side), height = width;
    std::vector<uint8_t> rgba =
        picture_scale_rgba(square.data(), side, side, frame.rgb.data(), BACKGROUND_INDEX, width, height);
    if (!png_write_rgba(output, width, height, rgba.data(), &error)) return COMMAND.failed(error);
    return 0;
}
