// glintorb-headless: the program on the emulated PC with no window. Keys come from a
// script, ticks from the real clock or a virtual one, and screenshots are written on request.
//
//   glintorb-headless [MACHINE OPTIONS] [--] [PROGRAM ARGUMENTS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontends/common/framing.h"
#include "frontends/common/recorder.h"
#include "frontends/common/video_encoder.h"
#include "frontends/common/keyscript.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/model_import.h"
#include "frontends/common/options.h"
#include "frontends/common/png_image.h"
#include "frontends/common/start.h"
#include "frontends/headless/scripted_keys.h"
#include "platform/dpmi.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

// One --record: presentations from..to into a GIF.
struct Recording {
    uint32_t from = 0, to = 0;
    bool started = false;
    std::string path;
    Recorder recorder;
};

// --fit, --fit-view: the zoom before the first counted presentation. Start-up's distance and
// step and the model's extent are known before the run; the frame's size once graphics is on.
struct FitZoom {
    bool on = false;
    bool view = false;   // --fit-view: the first view's square, not the sphere
    double fill = FRAMING_DEFAULT_FILL / 100.0;
    ModelExtent extent;
    int32_t start = 0, dmi = 0;
};

// --fit's set-up from the program's arguments and its model file, read as the program reads
// them: the model's extent, start-up's distance 3 * radius / 2 and step (dmi, or radius / 100
// + 1). A model that needs more than the largest camera distance in the smallest frame gets
// a scale argument (dth, dphi and dmi filled in as start-up would take them). Answers false
// when the model has no polygon to draw. Arguments or a file the program refuses are left to
// it: the run goes on unframed and the program says why.
bool prepare_fit(ProgramArguments& program, const std::string& shown_name, FitZoom& fit) {
    fit.on = false;
    if (program.argc() < 2 || program.argc() > 6) return true;
    char** argv = program.argv();
    std::string file = argv[1];
    if (file.find('.') == std::string::npos) file += ".plg";
    // Only a regular file is read twice alike: a pipe's contents are the program's alone.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) return true;
    int32_t dmi = program.argc() > 4 ? std::atoi(argv[4]) : 0;
    float scale = program.argc() > 5 ? float(std::atof(argv[5])) : 1.0f;
    if ((program.argc() > 4 && dmi == 0) || scale == 0.0f) return true;
    ModelExtent extent;
    if (!framing_measure(file, scale, extent, nullptr)) return true;
    if (extent.polygons == 0) {
        std::fprintf(stderr, "glintorb-headless: %s %s\n", shown_name.c_str(), FRAMING_NO_POLYGON);
        return false;
    }
    double factor = framing_scale_factor(framing_distance(extent.sphere, fit.fill, FRAMING_SMALLEST_SIDE));
    if (factor < 1.0) {
        // A smaller scale for each try until the farthest distance wanted is reached.
        for (int attempt = 0; attempt < 8; attempt++, factor *= 0.97) {
            float scaled = 0.0f;
            std::string text = framing_scale_text(double(scale) * factor, &scaled);
            ModelExtent smaller;
            if (scaled == 0.0f || !framing_measure(file, scaled, smaller, nullptr)) break;
            int32_t step = program.argc() > 4 ? dmi : smaller.radius / 100 + 1;
            double wanted = framing_distance(smaller.sphere, fit.fill, FRAMING_SMALLEST_SIDE);
            if (framing_zoom(3 * smaller.radius / 2, step, wanted).distance < wanted) continue;
            // dth and dphi as start-up takes them without arguments.
            for (size_t position = size_t(program.argc()); position < 4; position++) program.set(position, "2");
            if (program.argc() == 4) program.set(4, std::to_string(step));
            program.set(5, text);
            extent = std::move(smaller);
            dmi = step;
            break;
        }
    }
    fit.on = true;
    fit.start = 3 * extent.radius / 2;
    fit.dmi = dmi != 0 ? dmi : extent.radius / 100 + 1;
    fit.extent = std::move(extent);
    return true;
}

class Headless : public Surroundings, public FrontEnd {
public:
    std::vector<KeyEvent> keys;
    FitZoom fit;
    std::multimap<uint32_t, std::string> shots;
    std::deque<Recording> recordings;   // recorders stay where they are made
    Recorder::Options record_options;
    VideoConfig video;
    bool virtual_ticks = false;
    bool start_tick_given = false;
    uint32_t ticks_per_frame = 0, start_tick = 0;

    // The adapter and the tick counter as the options say.
    int prepare(std::vector<std::string>& program_arguments) override {
        if (!program_arguments.empty()) shown_model_ = program_arguments[0];
        // H.264 takes a quality up to 51 only; the option's row allows VP9's 63.
        for (const Recording& r : recordings) {
            if (video_format_of(r.path) == VideoFormat::MP4 && record_options.video_crf > 51) {
                std::fprintf(stderr, "glintorb-headless: --record-quality takes 1 to 51 for %s (MP4)\n", r.path.c_str());
                return 2;
            }
        }
        video_configure(video);
        if (virtual_ticks) {
            timer_use_virtual(start_tick, ticks_per_frame);
        } else if (start_tick_given) {
            timer_use_real_clock_from(start_tick);
        }
        return START_GO_ON;
    }

    Surroundings& surroundings() override { return *this; }

    // The model as the program gets it (imported, when it was in another format) is measured
    // for --fit before the run. A key script that stranded the program in the W wait fails it.
    int run(ProgramArguments& program) override {
        if (fit.on && !prepare_fit(program, shown_model_, fit)) return 1;
        scripted_.set_script(keys);
        int status = FrontEnd::run(program);
        return status == 0 && scripted_.stranded() ? 1 : status;
    }

    void retrace() override {
        // The zoom's presentations are not counted; the key goes up after the last of them,
        // before the program looks at the keys again, and the script starts there.
        if (zoom_frames_left_ > 0) {
            if (--zoom_frames_left_ > 0) return;
            kbc_send_scan(uint8_t(zoom_scan_ | 0x80));
            scripted_.presented(0);
            return;
        }
        ++frame_;
        scripted_.presented(frame_);
        auto range = shots.equal_range(frame_);
        for (auto it = range.first; it != range.second; ++it) write_shot(it->second);
        record(frame_);
    }

    void video_mode_changed(int width, int height) override {
        width_ = width;
        height_ = height;
    }

    // The keyboard handler goes in before the loop and out after it.
    void interrupt_vector_set(int vector) override {
        if (vector != KEYBOARD_VECTOR) return;
        if (keyboard_started_) {
            scripted_.loop_over();
            return;
        }
        keyboard_started_ = true;
        if (fit.on && start_zoom()) return;
        scripted_.presented(0);
    }

    void program_ending(int) override {
        scripted_.stop();
        // Recordings the run did not reach the end of keep what they have.
        for (Recording& r : recordings) {
            if (!r.started) {
                std::fprintf(stderr, "glintorb-headless: %s not written: the run ended after presentation %u\n",
                             r.path.c_str(), frame_);
            } else if (r.recorder.recording()) {
                std::fprintf(stderr, "glintorb-headless: %s: the run ended after presentation %u of %u-%u\n",
                             r.path.c_str(), frame_, r.from, r.to);
                finish(r, frame_ + 1);
            }
        }
    }

private:
    // Holds Space or V for the frames that bring the camera to the framing distance in this
    // frame; false when no frame is needed.
    bool start_zoom() {
        int side = std::min(width_, height_);
        double wanted = fit.view ? framing_view_distance(fit.extent, fit.fill, side)
                                 : framing_distance(fit.extent.sphere, fit.fill, side);
        ZoomPlan plan = framing_zoom(fit.start, fit.dmi, wanted);
        if (plan.frames == 0) return false;
        zoom_scan_ = keyscript_scan_code(plan.key == ZoomPlan::V ? "v" : "space");
        zoom_frames_left_ = plan.frames;
        kbc_send_scan(zoom_scan_);
        return true;
    }

    void record(uint32_t frame) {
        bool screen_read = false;
        VisibleScreen picture;
        for (Recording& r : recordings) {
            if (frame < r.from || frame > r.to) continue;
            std::string error;
            if (frame == r.from) {
                r.started = true;
                if (!r.recorder.start(map_output_path(r.path), record_options, &error)) {
                    std::fprintf(stderr, "glintorb-headless: %s\n", error.c_str());
                    continue;
                }
            }
            if (!r.recorder.recording()) continue;
            if (!screen_read) screen_read = video_visible_screen(picture);
            if (screen_read && !r.recorder.add(frame, picture, &error)) {
                std::fprintf(stderr, "glintorb-headless: %s\n", error.c_str());
            }
            if (frame == r.to) finish(r, frame + 1);
        }
    }

    void finish(Recording& r, uint32_t end) {
        std::string error;
        if (!r.recorder.finish(end, &error)) std::fprintf(stderr, "glintorb-headless: %s\n", error.c_str());
    }

    void write_shot(const std::string& path) {
        VisibleScreen picture;
        std::string error;
        if (!video_visible_screen(picture)) {
            std::fprintf(stderr, "glintorb-headless: no screenshot %s: the screen is in text mode\n",
                         path.c_str());
            return;
        }
        if (!png_write_screen(map_output_path(path), picture.width, picture.height, picture.pixels.data(),
                              picture.dac, &error)) {
            std::fprintf(stderr, "glintorb-headless: %s\n", error.c_str());
        }
    }

    uint32_t frame_ = 0;
    bool keyboard_started_ = false;
    std::string shown_model_;   // the model argument as given, for messages
    int width_ = 0, height_ = 0;
    int zoom_frames_left_ = 0;
    uint8_t zoom_scan_ = 0;
    ScriptedKeys scripted_;
};

Headless headless;

// A whole number from 0 to `high` in `base` into `value`; false (value unchanged) otherwise.
template <typename T>
bool take_number(const std::string& text, unsigned long high, int base, T& value) {
    unsigned long n = 0;
    if (!options_unsigned(text, high, base, n)) return false;
    value = T(n);
    return true;
}

// --shot K:FILE
std::string take_shot(const std::string& shot) {
    size_t colon = shot.find(':');
    uint32_t k = 0;
    if (colon == std::string::npos || colon + 1 == shot.size() ||
        !take_number(shot.substr(0, colon), 0xFFFFFFFFul, 10, k) || k == 0) {
        return "--shot takes K:FILE with K from 1";
    }
    headless.shots.emplace(k, shot.substr(colon + 1));
    return "";
}

// --record FROM-TO:FILE
std::string take_recording(const std::string& record) {
    size_t dash = record.find('-'), colon = record.find(':');
    uint32_t from = 0, to = 0;
    if (dash == std::string::npos || colon == std::string::npos || dash > colon || colon + 1 == record.size() ||
        !take_number(record.substr(0, dash), 0xFFFFFFFEul, 10, from) || from == 0 ||
        !take_number(record.substr(dash + 1, colon - dash - 1), 0xFFFFFFFEul, 10, to) || to < from) {
        return "--record takes FROM-TO:FILE with 1 <= FROM <= TO";
    }
    std::string path = record.substr(colon + 1);
    if (std::string missing = recording_unavailable(path); !missing.empty()) return "--record: " + missing;
    for (const Recording& other : headless.recordings) {
        if (other.path == path) return "--record names " + other.path + " twice";
    }
    Recording& r = headless.recordings.emplace_back();
    r.from = from;
    r.to = to;
    r.path = path;
    return "";
}

// --vbe-modes LIST
std::string take_vbe_modes(const std::string& list) {
    headless.video.vbe_modes.clear();
    if (list == "none") return "";
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        uint16_t mode = 0;
        if (!take_number(list.substr(start, comma - start), 0xFFFE, 16, mode)) {
            return "--vbe-modes takes hex mode numbers separated by commas, or none";
        }
        headless.video.vbe_modes.push_back(mode);
        if (comma == std::string::npos) return "";
        start = comma + 1;
    }
}

// Checks a number and hands it to `take`; `refusal` when it is not one from `low` to `high`.
OptionAction number(unsigned long low, unsigned long high, int base, std::string refusal,
                    std::function<void(unsigned long)> take) {
    return [=](const std::string& text) {
        unsigned long n = 0;
        if (!take_number(text, high, base, n) || n < low) return refusal;
        take(n);
        return std::string();
    };
}

const std::vector<Option> OPTIONS = {
    {{"--shot"}, "K:FILE", "write the screen as a PNG right after the K-th presentation", take_shot},
    {{"--record"}, "FROM-TO:FILE",
     "write presentations FROM to TO as an MP4 (H.264) or WebM (VP9) video\n"
     "when FILE ends in .mp4 or .webm, else as an animated GIF (several allowed)",
     take_recording},
    {{"--record-native"}, "", "keep 320x200 recordings at 200 rows (default: 240, as shown at 4:3)",
     option_set(headless.record_options.native)},
    {{"--record-rate"}, "HZ", "presentations per second the recordings play at (default 60)",
     number(1, RECORD_MAX_RATE_HZ, 10, "--record-rate takes 1 to 1000 presentations per second",
            [](unsigned long n) { headless.record_options.presentations_per_second = int(n); })},
    {{"--record-quality"}, "CRF",
     "an MP4 or WebM recording's constant rate factor, lower is better\n"
     "and larger: 1 to 51 for MP4 (default 18), 1 to 63 for WebM (default 30)",
     number(1, VIDEO_MAX_CRF, 10, "--record-quality takes 1 to 63",
            [](unsigned long n) { headless.record_options.video_crf = int(n); })},
    {{"--record-width"}, "PIXELS", "scale the recordings to this width (default: the mode's own)",
     number(1, 65535, 10, "--record-width takes 1 to 65535 pixels",
            [](unsigned long n) { headless.record_options.width = int(n); })},
    {{"--keys"}, "SCRIPT",
     "key events WHEN:ACTION,... (WHEN: K or K+Nms; ACTION: +NAME\n"
     "or -NAME, NAME one of esc w v space up down left right 0xHH).\n"
     "While W is held nothing is presented: once the program waits\n"
     "for W, with no K+Nms event to come, the next K's events go out,\n"
     "up to W's release; with none left, W goes up, Escape down, status 1",
     [](const std::string& script) {
         std::string error;
         return keyscript_parse(script, headless.keys, &error) ? std::string() : error;
     }},
    {{"--fit"}, "",
     "before the first presentation counted, zoom with the program's own keys\n"
     "until the model's bounding sphere fills --fill of the frame's shorter\n"
     "side (and pass a scale argument when it would not fit otherwise)",
     option_set(headless.fit.on)},
    {{"--fit-view"}, "",
     "as --fit, but the model as the first camera sees it fills the frame's\n"
     "centre square (for a picture of that one view)",
     [](const std::string&) {
         headless.fit.on = headless.fit.view = true;
         return std::string();
     }},
    {{"--fill"}, "PERCENT", "the share --fit fills, 10 to 100 (default 85)",
     number(10, 100, 10, "--fill takes 10 to 100 percent",
            [](unsigned long n) { headless.fit.fill = double(n) / 100.0; })},
    {{"--ticks-per-frame"}, "N", "the tick counter advances by exactly N per presentation",
     number(0, TIMER_TICKS_PER_DAY, 10, "--ticks-per-frame takes a whole number of ticks",
            [](unsigned long n) {
                headless.virtual_ticks = true;
                headless.ticks_per_frame = uint32_t(n);
            })},
    {{"--start-tick"}, "N", "the tick counter's value when the program starts",
     number(0, TIMER_TICKS_PER_DAY - 1, 10,
            "--start-tick takes a tick count below " + std::to_string(TIMER_TICKS_PER_DAY),
            [](unsigned long n) {
                headless.start_tick_given = true;
                headless.start_tick = uint32_t(n);
            })},
    {{"--no-vbe"}, "", "the adapter has no VBE support",
     [](const std::string&) {
         headless.video.vbe_present = false;
         return std::string();
     }},
    {{"--vbe-modes"}, "LIST", "hex VBE modes the adapter lists (default 100,101,103,105; none)", take_vbe_modes},
    {{"--granularity"}, "KB", "the adapter's window granularity (default 64)",
     number(0, 0xFFFF, 10, "--granularity takes KB from 0 to 65535",
            [](unsigned long n) { headless.video.granularity_kb = uint16_t(n); })},
    {{"--wrapper-error"}, "CODE", "allocating the interrupt-return wrapper fails with CODE",
     number(1, 0xFFFF, 0, "--wrapper-error takes a non-zero error code",
            [](unsigned long n) { interrupts_set_wrapper_error(int(n)); })},
};

ModelImport model_import;
ChosenMap chosen_map("glintorb-headless");

}  // namespace

int main(int argc, char** argv) {
    StartPlan plan{{"glintorb-headless",
                    "usage: glintorb-headless [MACHINE OPTIONS] [--] [PROGRAM ARGUMENTS]\n"
                    "Runs glintorb on the emulated PC without a window. Console input is standard input.\n"
                    "Machine options:\n",
                    OPTIONS, ""},
                   &model_import, &chosen_map};
    plan.find_map = true;
    return front_end_start(argc, argv, std::move(plan), headless);
}
