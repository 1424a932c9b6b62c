// glintorb-turntable: one full turn of a model as an animated GIF. The viewer itself does the
// drawing: glintorb-headless runs the model with Right held and the turning step as its dth,
// and records the frames of one turn.
//
//   glintorb-turntable MODEL OUT.gif [--mode N] [--step DEG] [--size PIXELS]
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/common/headless_job.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/options.h"
#include "frontends/common/output_file.h"

namespace {

// 2/100 s a frame: the shortest delay viewers play as written.
constexpr int TURNTABLE_RATE_HZ = 50;
// The whole run, with the import of a large model of another format.
constexpr int TURNTABLE_TIMEOUT_MS = 600000;

int mode = 3, step = 2, size = 0;
std::string chosen_map;

const OptionTable COMMAND = {
    "glintorb-turntable",
    "usage: glintorb-turntable MODEL OUT.gif [--mode N] [--step DEG] [--size PIXELS] [--map FILE|NAME]\n"
    "Writes one full turn of MODEL as an animated GIF that loops, 50 frames a second, drawn\n"
    "by glintorb-headless. MODEL is a PLG file, or any format glintorb-import reads when it\n"
    "is installed. The map is env.map in the current folder when there is one, else the\n"
    "installed default.\n",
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
        map_option(chosen_map),
    },
    "Exit status: 0 written, 1 failed, 2 bad usage.\n"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional = COMMAND.parse(argc, argv);
    if (positional.size() != 2) COMMAND.usage_error("give a model and the GIF to write");
    const std::string& model = positional[0];
    std::filesystem::path out = std::filesystem::absolute(positional[1]);

    std::string error;
    std::string envmap = chosen_map.empty() ? tool_envmap(true, &error) : chosen_map;
    if (envmap.empty()) return COMMAND.failed(error);
    if (!output_name_allowed(out.string(), &error)) return COMMAND.failed(error);
    HeadlessJob job;
    if (!job.prepare(model, envmap, &error)) return COMMAND.failed(error);

    // Right goes down after the first presentation, so presentation k shows the camera turned
    // by (k - 1) steps: presentations 1 to 360/step are one turn, and the next would show the
    // first again. Escape after the last ends the run before another frame.
    int frames = 360 / step;
    std::string frames_text = std::to_string(frames);
    std::vector<std::string> machine = {
        "--ticks-per-frame", "1",
        "--keys", "1:+right," + frames_text + ":+esc",
        "--record", "1-" + frames_text + ":turn.gif",
        "--record-rate", std::to_string(TURNTABLE_RATE_HZ)};
    if (size > 0) machine.insert(machine.end(), {"--record-width", std::to_string(size)});
    std::string console = std::to_string(mode) + " ";
    ChildResult run = job.run(machine, {std::to_string(step)}, console, TURNTABLE_TIMEOUT_MS);
    std::error_code ignored;
    if (run.status != 0 || !std::filesystem::is_regular_file(job.file("turn.gif"), ignored)) {
        return COMMAND.failed("no turntable of " + model + ": " + child_failure(run));
    }
    if (!move_into_place(job.file("turn.gif"), out.string(), &error)) return COMMAND.failed(error);
    return 0;
}
