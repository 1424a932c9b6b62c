// glintorb-turntable: one full turn of a model as an animated GIF, or an MP4 or WebM video. The viewer itself does the
// drawing: glintorb-headless frames the model (--fit), tilts the camera with Up or Down for
// one frame, then runs it with Right held and the turning step as its dth, and records the
// frames of one turn.
//
//   glintorb-turntable MODEL OUT.gif [--mode N] [--step DEG] [--size PIXELS] [--tilt DEG]
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/common/framing.h"
#include "frontends/common/headless_job.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/options.h"
#include "frontends/common/output_file.h"
#include "frontends/common/recorder.h"
#include "frontends/common/video_encoder.h"

namespace {

// 2/100 s a frame: the shortest delay viewers play as written.
constexpr int TURNTABLE_RATE_HZ = 50;
// The whole run, with the import of a large model of another format.
constexpr int TURNTABLE_TIMEOUT_MS = 600000;
// The program's first view: polar angle 60, the camera 30 degrees above the middle plane.
constexpr int FIRST_VIEW_POLAR = 60;
constexpr int FIRST_VIEW_TILT = 90 - FIRST_VIEW_POLAR;

int mode = 3, step = 2, size = 0, tilt = FIRST_VIEW_TILT, fill = FRAMING_DEFAULT_FILL, quality = 0;
std::string chosen_map;

const OptionTable COMMAND = {
    "glintorb-turntable",
    "usage: glintorb-turntable MODEL OUT.gif [--mode N] [--step DEG] [--size PIXELS] [--tilt DEG]\n"
    "                          [--map FILE|NAME]\n"
    "Writes one full turn of MODEL as an animated GIF that loops, or as an MP4 (H.264) or\n"
    "WebM (VP9) video when OUT ends in .mp4 or .webm, 50 frames a second, drawn by\n"
    "glintorb-headless, the whole model in every frame. MODEL is a PLG file, or any\n"
    "format glintorb-import reads when it is installed. The map is env.map in the current\n"
    "folder when there is one, else the installed default.\n",
    {
        {{"--mode"}, "N",
         "display mode 1 to 5 as the program's menu numbers them: 320x200 (written\n"
         "at 4:3), 640x400, 640x480, 800x600, 1024x768 (default 3)",
         option_int(mode, 1, 5, "--mode takes 1 to 5")},
        {{"--step"}, "DEG", "degrees the camera turns per frame, a divisor of 360 (default 2:\n180 frames)",
         [](const std::string& text) {
             int n = 0;
             if (!options_int(text, 1, 360, n) || 360 % n != 0) {
                 return std::string("--step takes a divisor of 360 (1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 15 ...)");
             }
             step = n;
             return std::string();
         }},
        {{"--size"}, "PIXELS", "width of the GIF; frames are averaged down to it (default: the mode's)",
         option_int(size, 16, 4096, "--size takes 16 to 4096 pixels")},
        {{"--tilt"}, "DEG",
         "the camera's height above the model's middle plane, -90 to 90 degrees\n"
         "(default 30, the program's first view)",
         [](const std::string& text) {
             bool below = !text.empty() && text[0] == '-';
             int n = 0;
             if (!options_int(below ? text.substr(1) : text, 0, 90, n)) return std::string("--tilt takes -90 to 90 degrees");
             tilt = below ? -n : n;
             return std::string();
         }},
        {{"--fill"}, "PERCENT",
         "the share of the frame's shorter side the model's bounding sphere\n"
         "fills, 10 to 100 (default 85)",
         option_int(fill, 10, 100, "--fill takes 10 to 100")},
        {{"--quality"}, "CRF",
         "a video's constant rate factor, lower is better and larger: 1 to 51\n"
         "for MP4 (default 18), 1 to 63 for WebM (default 30)",
         option_int(quality, 1, VIDEO_MAX_CRF, "--quality takes 1 to 63")},
        map_option(chosen_map),
    },
    "Exit status: 0 written, 1 failed, 2 bad usage.\n"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional = COMMAND.parse(argc, argv);
    if (positional.size() != 2) COMMAND.usage_error("give a model and the GIF or video to write");
    const std::string& model = positional[0];
    std::filesystem::path out = std::filesystem::absolute(positional[1]);
    // The recording's format by OUT's name; the run records under the same ending.
    VideoFormat format = video_format_of(out.string());
    if (std::string missing = recording_unavailable(out.string()); !missing.empty()) {
        COMMAND.usage_error(positional[1] + ": " + missing);
    }
    if (format == VideoFormat::MP4 && quality > 51) COMMAND.usage_error("--quality takes 1 to 51 for MP4");
    const std::string recording = format == VideoFormat::MP4 ? "turn.mp4" : format == VideoFormat::WEBM ? "turn.webm" : "turn.gif";

    std::string error;
    std::string envmap = chosen_map.empty() ? tool_envmap(true, &error) : chosen_map;
    if (envmap.empty()) return COMMAND.failed(error);
    if (!output_name_allowed(out.string(), &error)) return COMMAND.failed(error);
    HeadlessJob job;
    if (!job.prepare(model, envmap, &error)) return COMMAND.failed(error);

    // The tilt is one frame of Up (higher) or Down with the difference as the program's dphi:
    // the polar angle goes from 60 to 90 - tilt. Right goes down after the first
    // presentation, so presentation k shows the camera turned by (k - 1) steps: presentations
    // 1 to 360/step are one turn, and the next would show the first again. Escape after the
    // last ends the run before another frame.
    int frames = 360 / step;
    std::string frames_text = std::to_string(frames);
    int polar_change = (90 - tilt) - FIRST_VIEW_POLAR;
    std::string tilt_key = polar_change > 0 ? "down" : "up";
    std::string keys = polar_change == 0 ? "" : "0:+" + tilt_key + ",1:-" + tilt_key + ",";
    std::vector<std::string> machine = {
        "--fit", "--fill", std::to_string(fill),
        "--ticks-per-frame", "1",
        "--keys", keys + "1:+right," + frames_text + ":+esc",
        "--record", "1-" + frames_text + ":" + recording,
        "--record-rate", std::to_string(TURNTABLE_RATE_HZ)};
    if (size > 0) machine.insert(machine.end(), {"--record-width", std::to_string(size)});
    if (quality > 0) machine.insert(machine.end(), {"--record-quality", std::to_string(quality)});
    std::string console = std::to_string(mode) + " ";
    std::vector<std::string> program_args = {std::to_string(step)};
    if (polar_change != 0) program_args.push_back(std::to_string(polar_change > 0 ? polar_change : -polar_change));
    ChildResult run = job.run(machine, program_args, console, TURNTABLE_TIMEOUT_MS);
    std::error_code ignored;
    if (run.status != 0 || !std::filesystem::is_regular_file(job.file(recording), ignored)) {
        return COMMAND.failed(fit_failure("no turntable", model, run));
    }
    if (!move_into_place(job.file(recording), out.string(), &error)) return COMMAND.failed(error);
    return 0;
}
