// glintorb-bench: micro-benchmarks of the frame's parts (filler, both views, presentation,
// start-up's load and preparation) and of the floor every renderer of this job pays: clearing
// the frame, copying it into video memory bank by bank, one texel per covered pixel.
//
//   glintorb-bench [--data=DIR] [Google Benchmark options]
// DIR holds the bundled models and env.map (default: the current folder).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "bench/benchmark_options.h"
#include "bench/data_option.h"
#include "tests/support/stage.h"
#include "frontends/common/psf_font.h"
#include "frontends/common/text_screen.h"
#include "platform/dpmi.h"
#include "render/reference.h"
#include "render/workers.h"

namespace {

std::string data_dir = ".";
uint32_t bench_workers = 0;   // --workers=N; 0: every core's (workers_default_count)
std::string loaded_model;

std::string model_path(const std::string& model) { return data_dir + "/" + model + ".plg"; }

// Loads `model` into the store unless it is there already.
bool use_model(benchmark::State& state, const std::string& model) {
    if (loaded_model == model) return true;
    loaded_model.clear();
    if (!stage_model(model_path(model).c_str())) {
        state.SkipWithError(("cannot load " + model_path(model)).c_str());
        return false;
    }
    loaded_model = model;
    return true;
}

bool use_display(benchmark::State& state, int mode) {
    if (!stage_display(mode)) {
        state.SkipWithError("cannot set the display mode");
        return false;
    }
    return true;
}

// The camera turning as under a held Right key: th steps by dth and wraps as the loop does.
void turn_camera() {
    th += dth;
    if (th > 360) th -= 360;
    setup_view();
}

// ---- The filler -------------------------------------------------------------------------------

struct FillCase {
    const char* name;
    SCRVERT corner[3];
};

// At 1024x768: about 60 pixels, about 5000 pixels, and one whose frame part is the whole frame.
const FillCase FILL_CASES[] = {
    {"small", {{100, 100, 10, 10}, {111, 104, 40, 20}, {103, 112, 20, 60}}},
    {"medium", {{300, 200, 20, 30}, {400, 240, 200, 60}, {330, 310, 90, 220}}},
    {"frame", {{-10, -10, 0, 0}, {2100, -10, 254, 0}, {-10, 1600, 0, 254}}},
};

// Pixels the triangle writes: the frame is filled with two values in turn, and a pixel the
// filler wrote differs from one of them.
int64_t covered_pixels(void (*fill)(POLY*), const FillCase& c) {
    SCRVERT v[3] = {c.corner[0], c.corner[1], c.corner[2]};
    POLY p{{&v[0], &v[1], &v[2]}};
    const size_t size = size_t(screen->Width) * screen->Height;
    std::vector<unsigned char> zeros(size);
    std::memset(w_screen, 0, size);
    fill(&p);
    std::memcpy(zeros.data(), w_screen, size);
    std::memset(w_screen, 0xFF, size);
    fill(&p);
    int64_t n = 0;
    for (size_t i = 0; i < size; i++) n += (zeros[i] != 0 || w_screen[i] != 0xFF) ? 1 : 0;
    std::memset(w_screen, 0, size);
    return n;
}

void bench_fill(benchmark::State& state, void (*fill)(POLY*), const FillCase& c) {
    if (!use_display(state, 0x105)) return;
    SCRVERT v[3] = {c.corner[0], c.corner[1], c.corner[2]};
    POLY p{{&v[0], &v[1], &v[2]}};
    const int64_t pixels = covered_pixels(fill, c);
    for (auto _ : state) {
        fill(&p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["pixels"] = double(pixels);
}

// ---- The two views on a model -----------------------------------------------------------------

// `draw` is one frame's drawing after the view set-up: for the solid view the normals'
// rotation and drawpolys, as the loop calls them.
// `workers` of them (render/workers.h) draw each frame.
void bench_view(benchmark::State& state, const std::string& model, int mode, void (*draw)(),
                uint32_t workers = 1) {
    if (!use_model(state, model) || !use_display(state, mode)) return;
    workers_set_count(workers);
    th = 0;
    for (auto _ : state) {
        turn_camera();
        draw();
        benchmark::ClobberMemory();
    }
    workers_set_count(1);
    state.SetItemsProcessed(state.iterations() * int64_t(Numb));
}

// ---- Presentation -----------------------------------------------------------------------------

void bench_show_page(benchmark::State& state, int mode) {
    if (!use_display(state, mode)) return;
    for (auto _ : state) screen->VESAShowPage();
    state.SetBytesProcessed(state.iterations() * int64_t(screen->Width) * screen->Height);
}

// The middle half of the frame's rows.
void bench_show_zone(benchmark::State& state, int mode) {
    if (!use_display(state, mode)) return;
    const int first = int(screen->Height) / 4, last = 3 * int(screen->Height) / 4;
    for (auto _ : state) screen->VESAShowZone(first, last);
    state.SetBytesProcessed(state.iterations() * int64_t(last - first + 1) * screen->Width);
}

// ---- Start-up ---------------------------------------------------------------------------------

void bench_load_prepare(benchmark::State& state, const std::string& model) {
    loaded_model.clear();
    for (auto _ : state) {
        if (!stage_model(model_path(model).c_str())) {
            state.SkipWithError(("cannot load " + model_path(model)).c_str());
            return;
        }
    }
    loaded_model = model;
    state.SetItemsProcessed(state.iterations() * int64_t(Numb));
}

// ---- The floor --------------------------------------------------------------------------------

// The whole frame to video memory through the emulated path the kit uses: movedata into
// window A, one window position per 64 KB.
void floor_copy() {
    const size_t total = size_t(screen->Width) * screen->Height;
    const unsigned ds = _go32_my_ds(), video = _go32_conventional_mem_selector();
    if (screen->Mode == VESA_VGA_MODE) {
        movedata(ds, reinterpret_cast<uintptr_t>(w_screen), video, 0xA0000, total);
        return;
    }
    for (size_t at = 0, bank = 0; at < total; at += 65536, bank++) {
        screen->VESASetBank(uint16_t(bank));
        const size_t n = total - at < 65536 ? total - at : 65536;
        movedata(ds, reinterpret_cast<uintptr_t>(w_screen + at), video, 0xA0000, n);
    }
}

void floor_clear() { std::memset(w_screen, 0, size_t(screen->Width) * screen->Height); }

// One texel per pixel for `pixels` pixels in a row: the map position steps in 16.16 along the
// row as a span's does, one map read and one store per pixel, with nothing else to do.
void floor_texels(int64_t pixels) {
    unsigned char* __restrict out = w_screen;
    const unsigned char* __restrict texels = map;
    uint32_t u = 0, v = 0;
    for (int64_t i = 0; i < pixels; i++) {
        out[i] = texels[((v >> 8) & 0xFF00) | (u >> 16 & 0xFF)];
        u += 0x5A3D;
        v += 0x1C71;
    }
    benchmark::ClobberMemory();
}

// Pixels the model covers per frame on average over one turn of the camera (th = 0, 2, ..,
// 358 as the whole-program runs turn it), found as in covered_pixels.
int64_t model_coverage() {
    const size_t size = size_t(screen->Width) * screen->Height;
    std::vector<unsigned char> zeros(size);
    int64_t n = 0, frames = 0;
    for (th = 0; th < 360; th += 2, frames++) {
        setup_view();
        rotate_katheta();
        std::memset(w_screen, 0, size);
        drawpolys();
        std::memcpy(zeros.data(), w_screen, size);
        std::memset(w_screen, 0xFF, size);
        drawpolys();
        for (size_t i = 0; i < size; i++) n += (zeros[i] != 0 || w_screen[i] != 0xFF) ? 1 : 0;
    }
    std::memset(w_screen, 0, size);
    th = 0;
    return n / frames;
}

void bench_floor_clear(benchmark::State& state, int mode) {
    if (!use_display(state, mode)) return;
    for (auto _ : state) {
        floor_clear();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(screen->Width) * screen->Height);
}

void bench_floor_copy(benchmark::State& state, int mode) {
    if (!use_display(state, mode)) return;
    for (auto _ : state) floor_copy();
    state.SetBytesProcessed(state.iterations() * int64_t(screen->Width) * screen->Height);
}

// Clear, copy and the covered texels of an average frame of `model`: what no renderer can
// undercut.
void bench_floor(benchmark::State& state, const std::string& model, int mode) {
    if (!use_model(state, model) || !use_display(state, mode)) return;
    const int64_t pixels = model_coverage();
    for (auto _ : state) {
        floor_clear();
        floor_texels(pixels);
        floor_copy();
    }
    state.counters["pixels"] = double(pixels);
    state.counters["coverage"] = double(pixels) / (double(screen->Width) * screen->Height);
}

// The window's text screen: a full screen of the report's kind of text drawn into the
// 720 x 400 picture, once per refresh while text mode shows.
void bench_text_screen(benchmark::State& state) {
    static ConsoleFont font;
    std::string error;
    if (font.height == 0 && !psf_font_load(PSF_CONSOLE_FONT, font, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TextScreen text;
    const char line[] = "Rendering speed: 230704 triangles/sec (57.7 frames/sec).   ";
    for (size_t i = 0; i < sizeof text.cells / 2; i++) {
        text.cells[2 * i] = uint8_t(line[i % (sizeof line - 1)]);
        text.cells[2 * i + 1] = 0x07;
    }
    VisibleScreen picture;
    for (auto _ : state) {
        text_screen_picture(text, true, font, picture);
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * VIDEO_TEXT_COLUMNS * VIDEO_TEXT_ROWS);
}

void register_all() {
    benchmark::RegisterBenchmark("text_screen_picture", bench_text_screen)->Unit(benchmark::kMicrosecond);
    for (const FillCase& c : FILL_CASES) {
        benchmark::RegisterBenchmark((std::string("GouraudFill_Tri/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { bench_fill(s, GouraudFill_Tri, c); });
        benchmark::RegisterBenchmark(
            (std::string("GouraudFill_Tri_reference/") + c.name).c_str(),
            [&c](benchmark::State& s) { bench_fill(s, GouraudFill_Tri_reference, c); });
    }
    const std::string largest = STAGE_MODELS[std::size(STAGE_MODELS) - 1];
    for (const StageMode& m : STAGE_MODES) {
        const int mode = m.mode;
        const std::string at = std::string("/") + m.name;
        benchmark::RegisterBenchmark(("drawpolys/" + largest + at).c_str(), [=](benchmark::State& s) {
            bench_view(s, largest, mode, [] {
                rotate_katheta();
                drawpolys();
            });
        });
        benchmark::RegisterBenchmark(("drawwirepolys/" + largest + at).c_str(),
                                     [=](benchmark::State& s) { bench_view(s, largest, mode, drawwirepolys); });
        // The same frames drawn by every core's worker.
        const uint32_t all = bench_workers;
        const std::string workers = "/workers:" + std::to_string(all);
        benchmark::RegisterBenchmark(("drawpolys/" + largest + at + workers).c_str(), [=](benchmark::State& s) {
            bench_view(s, largest, mode, [] {
                rotate_katheta();
                drawpolys();
            }, all);
        });
        benchmark::RegisterBenchmark(("drawwirepolys/" + largest + at + workers).c_str(),
                                     [=](benchmark::State& s) { bench_view(s, largest, mode, drawwirepolys, all); });
        // The plain versions the fast ones replace, for the same frames.
        benchmark::RegisterBenchmark(("drawpolys_reference/" + largest + at).c_str(), [=](benchmark::State& s) {
            bench_view(s, largest, mode, [] {
                rotate_katheta_reference();
                drawpolys_reference();
            });
        });
        benchmark::RegisterBenchmark(("drawwirepolys_reference/" + largest + at).c_str(),
                                     [=](benchmark::State& s) {
                                         bench_view(s, largest, mode, drawwirepolys_reference);
                                     });
    }
    for (const StageMode& m : STAGE_MODES) {
        const int mode = m.mode;
        const std::string at = std::string("/") + m.name;
        benchmark::RegisterBenchmark(("VESAShowPage" + at).c_str(),
                                     [=](benchmark::State& s) { bench_show_page(s, mode); });
        benchmark::RegisterBenchmark(("VESAShowZone" + at).c_str(),
                                     [=](benchmark::State& s) { bench_show_zone(s, mode); });
        benchmark::RegisterBenchmark(("floor_clear" + at).c_str(),
                                     [=](benchmark::State& s) { bench_floor_clear(s, mode); });
        benchmark::RegisterBenchmark(("floor_copy" + at).c_str(),
                                     [=](benchmark::State& s) { bench_floor_copy(s, mode); });
    }
    for (const char* model : STAGE_MODELS) {
        for (const StageMode& m : STAGE_MODES) {
            const int mode = m.mode;
            const std::string name = model;
            benchmark::RegisterBenchmark(("floor/" + name + "/" + m.name).c_str(),
                                         [=](benchmark::State& s) { bench_floor(s, name, mode); });
        }
    }
    benchmark::RegisterBenchmark(("load_prepare/" + largest).c_str(),
                                 [=](benchmark::State& s) { bench_load_prepare(s, largest); })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    int workers = 0;
    const OptionTable command = {
        "glintorb-bench",
        "usage: glintorb-bench [--data=DIR] [--workers=N] [--benchmark_...]\n"
        "The micro-benchmarks of the program's stages on the bundled models. Google Benchmark's\n"
        "own options (--benchmark_filter=REGEX, --benchmark_format=json, ...) are passed on to it.\n"
        "Options:\n",
        {
            stage_data_option(data_dir),
            {{"--workers"}, "N", "the threads of the threaded runs, 1 to 16 (default: one per core)",
             option_int(workers, 1, int(WORKERS_MAX), "--workers takes 1 to 16")},
        },
        ""};
    benchmark_options(command, argc, argv);
    bench_workers = uint32_t(workers);
    if (!stage_envmap((data_dir + "/env.map").c_str())) {
        std::fprintf(stderr, "glintorb-bench: cannot read %s/env.map\n", data_dir.c_str());
        return 1;
    }
    if (!stage_store()) return 1;
    workers_set_count(1);   // one worker unless a benchmark asks for more
    if (bench_workers == 0) bench_workers = workers_default_count();
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stage_release_display();
    return 0;
}
