// glintorb-headless: the program on the emulated PC with no window. Keys come from a
// script, ticks from the real clock or a virtual one, and screenshots are written on request.
//
//   glintorb-headless [MACHINE OPTIONS] [--] [PROGRAM ARGUMENTS]
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "frontends/common/framing.h"
#include "frontends/common/gif_encoder.h"
#include "frontends/common/recorder.h"
#include "frontends/common/keyscript.h"
#include "frontends/common/model_import.h"
#include "frontends/common/options.h"
#include "frontends/common/png_image.h"
#include "frontends/common/program_args.h"
#include "render/workers.h"
#include "platform/dpmi.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

const std::vector<OptionDoc> OPTIONS = {
    {"--shot", "K:FILE", "write the screen as a PNG right after the K-th presentation"},
    {"--record", "FROM-TO:FILE", "write presentations FROM to TO as an animated GIF (several allowed)"},
    {"--record-native", "", "keep 320x200 recordings at 200 rows (default: 240, as shown at 4:3)"},
    {"--record-rate", "HZ", "presentations per second the recordings play at (default 60)"},
    {"--record-width", "PIXELS", "scale the recordings to this width (default: the mode's own)"},
    {"--keys", "SCRIPT", "key events WHEN:ACTION,... (WHEN: K or K+Nms; ACTION: +NAME\n"
                         "or -NAME, NAME one of esc w v space up down left right 0xHH)"},
    {"--fit", "", "before the first presentation counted, zoom with the program's own keys\n"
                  "until the model's bounding sphere fills --fill of the frame's shorter\n"
                  "side (and pass a scale argument when it would not fit otherwise)"},
    {"--fit-view", "", "as --fit, but the model as the first camera sees it fills the frame's\n"
                       "centre square (for a picture of that one view)"},
    {"--fill", "PERCENT", "the share --fit fills, 10 to 100 (default 85)"},
    {"--ticks-per-frame", "N", "the tick counter advances by exactly N per presentation"},
    {"--start-tick", "N", "the tick counter's value when the program starts"},
    {"--no-vbe", "", "the adapter has no VBE support"},
    {"--vbe-modes", "LIST", "hex VBE modes the adapter lists (default 100,101,103,105; none)"},
    {"--granularity", "KB", "the adapter's window granularity (default 64)"},
    {"--wrapper-error", "CODE", "allocating the interrupt-return wrapper fails with CODE"},
    {"--import-option", "OPT", "pass OPT on to glintorb-import when the model is in another format\n"
                               "than PLG (which it then imports into a temporary PLG file)"},
    THREADS_OPTION,
    {"--help", "", "show this text"},
    {"--version", "", "show the version"},
};

std::string usage() {
    return "usage: glintorb-headless [MACHINE OPTIONS] [--] [PROGRAM ARGUMENTS]\n"
           "Runs glintorb on the emulated PC without a window. Console input is standard input.\n"
           "Machine options:\n" +
           options_text(OPTIONS);
}

[[noreturn]] void usage_error(const std::string& why) {
    std::fprintf(stderr, "glintorb-headless: %s\n%s", why.c_str(), usage().c_str());
    std::exit(2);
}

bool parse_unsigned(const char* text, unsigned long limit, int base, unsigned long& value) {
    if (*text == '\0' || *text == '-' || *text == '+') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoul(text, &end, base);
    return errno == 0 && *end == '\0' && value <= limit;
}

// Delivers key events N milliseconds after a presentation, on a thread of its own: the way a
// release reaches a loop that is busy waiting on a flag.
class TimedKeys {
public:
    void schedule(std::chrono::steady_clock::time_point when, uint8_t scan) {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.emplace(when, scan);
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
            wake_.notify_all();
        }
        if (worker_.joinable()) worker_.join();
    }

private:
    void run() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!stopping_) {
            if (queue_.empty()) {
                wake_.wait(guard);
                continue;
            }
            auto next = queue_.begin();
            if (wake_.wait_until(guard, next->first) == std::cv_status::no_timeout) continue;
            if (stopping_ || queue_.empty() || queue_.begin()->first > std::chrono::steady_clock::now()) continue;
            uint8_t scan = queue_.begin()->second;
            queue_.erase(queue_.begin());
            guard.unlock();
            kbc_send_scan(scan);
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, uint8_t> queue_;
    std::thread worker_;
    bool stopping_ = false;
};

// One --record: presentations from..to into a GIF.
struct Recording {
    uint32_t from = 0, to = 0;
    bool started = false;
    std::string path;
    Recorder recorder;
};

// --fit, --fit-view: the zoom before the first counted presentation. Start-up's distance and step and the
// model's sphere are known before the run; the frame's size once graphics is on.
struct FitZoom {
    bool on = false;
    bool view = false;   // --fit-view: the first view's square, not the sphere
    double fill = FRAMING_DEFAULT_FILL / 100.0;
    ModelExtent extent;
    int32_t start = 0, dmi = 0;
};

class Headless : public Surroundings {
public:
    std::vector<KeyEvent> keys;
    FitZoom fit;
    std::multimap<uint32_t, std::string> shots;
    std::deque<Recording> recordings;   // recorders stay where they are made
    Recorder::Options record_options;

    void retrace() override {
        // The zoom's presentations are not counted; the key goes up after the last of them,
        // before the program looks at the keys again, and the script starts there.
        if (zoom_frames_left_ > 0) {
            if (--zoom_frames_left_ > 0) return;
            kbc_send_scan(uint8_t(zoom_scan_ | 0x80));
            deliver(0);
            return;
        }
        ++frame_;
        deliver(frame_);
        auto range = shots.equal_range(frame_);
        for (auto it = range.first; it != range.second; ++it) write_shot(it->second);
        record(frame_);
    }

    void video_mode_changed(int width, int height) override {
        width_ = width;
        height_ = height;
    }

    void interrupt_vector_set(int vector) override {
        if (vector == KEYBOARD_VECTOR && !keyboard_started_) {
            keyboard_started_ = true;
            if (fit.on && start_zoom()) return;
            deliver(0);
        }
    }

    void program_ending(int) override {
        timed_.stop();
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
                if (!r.recorder.start(r.path, record_options, &error)) {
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

    // Events of one WHEN go out in the order they were written.
    void deliver(uint32_t frame) {
        auto now = std::chrono::steady_clock::now();
        for (const KeyEvent& event : keys) {
            if (event.frame != frame) continue;
            if (event.timed) {
                timed_.schedule(now + std::chrono::milliseconds(event.delay_ms), event.scan);
            } else {
                kbc_send_scan(event.scan);
            }
        }
    }

    void write_shot(const std::string& path) {
        VisibleScreen picture;
        std::string error;
        if (!video_visible_screen(picture)) {
            std::fprintf(stderr, "glintorb-headless: no screenshot %s: the screen is in text mode\n",
                         path.c_str());
            return;
        }
        if (!png_write_screen(path, picture.width, picture.height, picture.pixels.data(),
                              picture.dac, &error)) {
            std::fprintf(stderr, "glintorb-headless: %s\n", error.c_str());
        }
    }

    uint32_t frame_ = 0;
    bool keyboard_started_ = false;
    int width_ = 0, height_ = 0;
    int zoom_frames_left_ = 0;
    uint8_t zoom_scan_ = 0;
    TimedKeys timed_;
};

Headless headless;

}  // namespace

namespace {

// --fit's set-up from the program's arguments and its model file, read as the program reads
// them: the model's sphere, start-up's distance 3 * radius / 2 and step (dmi, or radius / 100
// + 1). A model that needs more than the largest camera distance in the smallest frame gets
// a scale argument (dth, dphi and dmi filled in as start-up would take them). Answers false
// when the model has no polygon to draw. Arguments or a file the program refuses are left to
// it: the run goes on unframed and the program says why.
bool prepare_fit(ProgramArguments& program, const std::string& shown_name, FitZoom& fit) {
    static std::deque<std::string> texts;   // arguments put in; they outlive the program
    if (program.argc() < 2 || program.argc() > 6) return true;
    char** argv = program.argv();
    std::string file = argv[1];
    if (file.find('.') == std::string::npos) file += ".plg";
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
            for (size_t position = size_t(program.argc()); position < 4; position++) {
                program.set(position, texts.emplace_back("2").data());   // dth, dphi: start-up's own
            }
            if (program.argc() == 4) program.set(4, texts.emplace_back(std::to_string(step)).data());
            program.set(5, texts.emplace_back(text).data());
            extent = smaller;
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

}  // namespace

static_assert(THREADS_MAX == WORKERS_MAX, "--threads offers the renderer's worker counts");

int main(int argc, char** argv) {
    VideoConfig video;
    bool virtual_ticks = false;
    unsigned long ticks_per_frame = 0, start_tick = 0;
    bool start_tick_given = false;
    int first_program_argument = argc;
    uint32_t threads = 0;
    ModelImport model_import;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(option + " needs a value");
            return argv[++i];
        };
        unsigned long n = 0;
        if (option == "--") {
            first_program_argument = i + 1;
            break;
        } else if (option == "--help") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        } else if (option == "--version") {
            print_version("glintorb-headless");
            return 0;
        } else if (option == "--shot") {
            std::string shot = value();
            size_t colon = shot.find(':');
            if (colon == std::string::npos || colon + 1 == shot.size() ||
                !parse_unsigned(shot.substr(0, colon).c_str(), 0xFFFFFFFFul, 10, n) || n == 0) {
                usage_error("--shot takes K:FILE with K from 1");
            }
            headless.shots.emplace(uint32_t(n), shot.substr(colon + 1));
        } else if (option == "--record") {
            if (!gif_recording_built()) usage_error("--record: " + std::string(GIF_NOT_BUILT));
            // FROM-TO:FILE
            std::string record = value();
            size_t dash = record.find('-'), colon = record.find(':');
            unsigned long to = 0;
            if (dash == std::string::npos || colon == std::string::npos || dash > colon || colon + 1 == record.size() ||
                !parse_unsigned(record.substr(0, dash).c_str(), 0xFFFFFFFEul, 10, n) || n == 0 ||
                !parse_unsigned(record.substr(dash + 1, colon - dash - 1).c_str(), 0xFFFFFFFEul, 10, to) || to < n) {
                usage_error("--record takes FROM-TO:FILE with 1 <= FROM <= TO");
            }
            for (const Recording& other : headless.recordings) {
                if (other.path == record.substr(colon + 1)) usage_error("--record names " + other.path + " twice");
            }
            Recording& r = headless.recordings.emplace_back();
            r.from = uint32_t(n);
            r.to = uint32_t(to);
            r.path = record.substr(colon + 1);
        } else if (option == "--record-native") {
            headless.record_options.native = true;
        } else if (option == "--record-rate") {
            if (!parse_unsigned(value(), RECORD_MAX_RATE_HZ, 10, n) || n == 0) {
                usage_error("--record-rate takes 1 to 1000 presentations per second");
            }
            headless.record_options.presentations_per_second = int(n);
        } else if (option == "--record-width") {
            if (!parse_unsigned(value(), 65535, 10, n) || n == 0) usage_error("--record-width takes 1 to 65535 pixels");
            headless.record_options.width = int(n);
        } else if (option == "--fit" || option == "--fit-view") {
            headless.fit.on = true;
            headless.fit.view = option == "--fit-view";
        } else if (option == "--fill") {
            if (!parse_unsigned(value(), 100, 10, n) || n < 10) usage_error("--fill takes 10 to 100 percent");
            headless.fit.fill = double(n) / 100.0;
        } else if (option == "--keys") {
            std::string error;
            if (!keyscript_parse(value(), headless.keys, &error)) usage_error(error);
        } else if (option == "--ticks-per-frame") {
            if (!parse_unsigned(value(), TIMER_TICKS_PER_DAY, 10, n)) {
                usage_error("--ticks-per-frame takes a whole number of ticks");
            }
            virtual_ticks = true;
            ticks_per_frame = n;
        } else if (option == "--start-tick") {
            if (!parse_unsigned(value(), TIMER_TICKS_PER_DAY - 1, 10, n)) {
                usage_error("--start-tick takes a tick count below " + std::to_string(TIMER_TICKS_PER_DAY));
            }
            start_tick_given = true;
            start_tick = n;
        } else if (option == "--no-vbe") {
            video.vbe_present = false;
        } else if (option == "--vbe-modes") {
            std::string list = value();
            video.vbe_modes.clear();
            if (list != "none") {
                size_t start = 0;
                for (;;) {
                    size_t comma = list.find(',', start);
                    std::string item = list.substr(start, comma - start);
                    if (!parse_unsigned(item.c_str(), 0xFFFE, 16, n)) {
                        usage_error("--vbe-modes takes hex mode numbers separated by commas, or none");
                    }
                    video.vbe_modes.push_back(uint16_t(n));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
        } else if (option == "--granularity") {
            if (!parse_unsigned(value(), 0xFFFF, 10, n)) usage_error("--granularity takes KB from 0 to 65535");
            video.granularity_kb = uint16_t(n);
        } else if (option == "--wrapper-error") {
            if (!parse_unsigned(value(), 0xFFFF, 0, n) || n == 0) {
                usage_error("--wrapper-error takes a non-zero error code");
            }
            interrupts_set_wrapper_error(int(n));
        } else if (std::string error; take_threads(argc, argv, i, threads, error)) {
            if (!error.empty()) usage_error(error);
            workers_set_count(threads);
        } else if (std::string error; model_import.take_option(argc, argv, i, error)) {
            if (!error.empty()) usage_error(error);
        } else if (option.size() > 1 && option[0] == '-' && option.compare(0, 2, "--") == 0) {
            usage_error("unknown option " + option);
        } else {
            first_program_argument = i;
            break;
        }
    }

    video_configure(video);
    if (virtual_ticks) {
        timer_use_virtual(uint32_t(start_tick), uint32_t(ticks_per_frame));
    } else if (start_tick_given) {
        timer_use_real_clock_from(uint32_t(start_tick));
    }

    ProgramArguments program(argc, argv, first_program_argument);
    std::string shown_name = program.first() ? program.first() : "";
    if (!model_import.prepare(program)) return 1;
    if (headless.fit.on) {
        headless.fit.on = false;   // on again once the model is measured
        if (!prepare_fit(program, shown_name, headless.fit)) return 1;
    }
    machine_attach(&headless);
    return machine_run(glintorb_main, program.argc(), program.argv());
}
