// Sets the program's state up for drawing frames without start-up's dialogue: the map, a model
// loaded and prepared as start-up does it, and a display kit in one of the five modes. Shared
// by the frame comparison tests (tests/perf/) and the benchmarks (bench/), which include it
// from here.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "platform/machine.h"
#include "render/filler.h"
#include "render/render.h"
#include "scene/scene.h"

// The menu's five modes, in menu order, with their frame sizes.
struct StageMode {
    int mode;
    int width, height;
    const char* name;
};
inline constexpr StageMode STAGE_MODES[] = {
    {0x63, 320, 200, "320x200"},   {0x100, 640, 400, "640x400"}, {0x101, 640, 480, "640x480"},
    {0x103, 800, 600, "800x600"},  {0x105, 1024, 768, "1024x768"},
};

// The bundled models, smallest first.
inline constexpr const char* STAGE_MODELS[] = {"cube", "torus", "knot", "knot8000", "knot15000"};

// Standard output goes nowhere while `quiet` lives: the loader and the preparation print
// progress lines that would mix with a benchmark's or a test's own output.
class StageQuiet {
public:
    StageQuiet() {
        std::fflush(stdout);
        saved_ = dup(1);
        std::FILE* null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            dup2(fileno(null), 1);
            std::fclose(null);
        }
    }
    ~StageQuiet() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
        }
    }
    StageQuiet(const StageQuiet&) = delete;
    StageQuiet& operator=(const StageQuiet&) = delete;

private:
    int saved_ = -1;
};

// Reads an env.map file into palette and map; false when it cannot be read.
inline bool stage_envmap(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::vector<unsigned char> contents(ENVMAP_CONTENTS_MAX);
    char error[256];
    const int n = envmap_read(file, path, contents.data(), error, sizeof error);
    std::fclose(file);
    if (n < 0) return false;
    envmap_unpack(contents.data(), palette, map);
    return true;
}

// The store and the tables, once per process.
inline bool stage_store() {
    static bool ready = false;
    if (!ready) {
        StageQuiet quiet;
        if (!scene_allocate()) return false;
        buildmysins();
        ready = true;
    }
    return true;
}

// Start-up's steps from the model file to the first camera: load at scale 1, centre, normals,
// centres, and th = 0, phi = 60, mi = 1.5 radius, with the default steps. False when the file
// cannot be opened or loaded.
inline bool stage_model(const char* path) {
    if (!stage_store()) return false;
    StageQuiet quiet;
    std::FILE* file = std::fopen(path, "rt");
    if (file == nullptr) return false;
    scal = 1.0f;
    if (load_plg(file) != 0) {
        std::fclose(file);
        return false;
    }
    polys = Numb;
    prepare_model();
    th = 0;
    phi = 60;
    mi = (3 * radius) / 2;
    dth = 2;
    dphi = 2;
    dmi = radius / 100 + 1;
    return true;
}

// A freshly powered machine with a kit in `mode`, graphics on, the frame cleared, and the
// globals start-up derives from the kit (offst, MAXX, MAXY, w_screen, the filler's limits);
// the band as the loop finds it before its first pass. The previous kit is destroyed.
inline bool stage_display(int mode) {
    delete screen;
    screen = nullptr;
    machine_reset();
    screen = new VESAKit(mode);
    if (screen->Status != VESA_READY) return false;
    screen->VESAInit256();
    fit_frame_to_screen();
    screen->VESAClearPage();
    topy = bottomy = oldtopy = oldbottomy = 0;
    return true;
}

inline void stage_release_display() {
    delete screen;
    screen = nullptr;
    w_screen = nullptr;
}
