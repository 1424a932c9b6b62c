// A whole run of the loop for an arbitrary small model and camera: a model of up to 24
// vertices and 40 triangles within the loader's coordinate bound, prepared as start-up does,
// any starting angles and distance the loop can hold, any steps the command line accepts,
// either view, in any mode, drawn by one, two, three or seven workers, with the movement keys
// held and released frame by frame and Escape after the last. Sanitizers watch every array and table; at the end the frame buffer
// must be all zero again (the loop clears exactly what was drawn, so a band that missed a
// drawn row leaves pixels behind) and the band must lie inside the frame.
#pragma once

#include <algorithm>
#include <vector>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "fuzz/fuzz_support.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "render/filler.h"
#include "render/render.h"
#include "render/workers.h"
#include "scene/scene.h"

namespace frame_fuzz {

// VGA most often: it is the cheapest, and the band and clipping rules are the same in all.
constexpr int MODES[] = {VESA_VGA_MODE, VESA_VGA_MODE, VESA_VGA_MODE, VESA_VGA_MODE, 0x100, 0x101, 0x103, 0x105};

// Scan codes (set 1) of the keys held by the script, in the order of a frame's key bits.
constexpr uint8_t HELD_KEYS[] = {0x39 /* space */, 0x2F /* v */, 0x4B /* left */,
                                 0x4D /* right */, 0x48 /* up */, 0x50 /* down */};
constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t RELEASE = 0x80;
constexpr uint32_t MAX_FRAMES = 8;
constexpr uint32_t WORKER_COUNTS[] = {1, 2, 3, 7};

// Plays the key script at each retrace: the keys of frame k are set right after the k-th
// presentation, and Escape follows the last.
class ScriptedKeys : public Surroundings {
public:
    uint8_t held[MAX_FRAMES] = {};
    uint32_t frames = 1;
    uint32_t presented = 0;

    void retrace() override {
        ++presented;
        if (presented < frames) {
            for (size_t k = 0; k < sizeof HELD_KEYS; k++) {
                kbc_send_scan(uint8_t(HELD_KEYS[k] | ((held[presented] >> k) & 1 ? 0 : RELEASE)));
            }
        } else {
            kbc_send_scan(SCAN_ESC);
        }
    }
};

}  // namespace frame_fuzz

inline void fuzz_frame(const uint8_t* data, size_t size) {
    using namespace frame_fuzz;
    static const bool ready = [] {
        if (trans == nullptr && !scene_allocate()) return false;
        buildmysins();
        for (int i = 0; i < 65536; i++) map[i] = (unsigned char)(1 + (i * 37 + (i >> 8)) % 255);
        for (int i = 0; i < 768; i++) palette[i] = (unsigned char)(i % 64);
        return true;
    }();
    FUZZ_CHECK(ready, "the scene store could not be allocated");

    FuzzReader reader(data, size);
    const int mode = MODES[reader.byte() % (sizeof MODES / sizeof MODES[0])];
    const uint32_t nv = 1 + reader.byte() % 24;
    const uint32_t nt = reader.byte() % 41;
    radius = 0;
    for (uint32_t i = 0; i < 3 * nv; i++) {
        vertex[i] = int32_t(int16_t(reader.u16())) / 8;   // -4096..4095: the loader's bound
        radius = std::max(radius, vertex[i] < 0 ? -vertex[i] : vertex[i]);
    }
    for (uint32_t k = 0; k < 3 * nt; k++) wpoly[k] = int32_t(reader.byte() % nv);
    totalvertex = nv;
    Numb = nt;
    fuzz_console_keys(2);   // for the preparation's pause; shutdown drains what is left
    prepare_model();

    th = reader.in_range(-360, 360);
    phi = reader.in_range(-360, 360);
    mi = reader.in_range(-PLG_EYE_LIMIT, PLG_EYE_LIMIT);
    dth = reader.mixed();
    dphi = reader.mixed();
    dmi = reader.mixed();
    if (dth == 0) dth = 2;    // start-up refuses a step of 0
    if (dphi == 0) dphi = 2;
    if (dmi == 0) dmi = radius / 100 + 1;
    wire = reader.byte() & 1;
    static ScriptedKeys keys;
    keys.frames = 1 + reader.byte() % MAX_FRAMES;
    keys.presented = 0;
    for (uint8_t& h : keys.held) h = reader.byte();
    // The frames drawn by one worker or several (render/workers.h), bands and all.
    workers_set_count(WORKER_COUNTS[reader.byte() % (sizeof WORKER_COUNTS / sizeof WORKER_COUNTS[0])]);

    // Start-up's part, from the kit to the installed handler. Setting a mode clears all of
    // the adapter's memory, which would dominate the run, so the kit of the previous input is
    // kept while the mode stays the same (its frame buffer is cleared below, as start-up
    // does). A kit's conventional-memory transfer blocks are never given back (as on DOS),
    // so the machine is powered back now and then, whenever no kit is alive.
    static VESAKit* kit = nullptr;
    static int kit_mode = -1;
    static uint32_t kits_made = 0;
    if (kit != nullptr && kit_mode != mode) {
        delete kit;
        kit = nullptr;
    }
    machine_attach(&keys);
    if (kit == nullptr) {
        if (kits_made++ % 64 == 0) machine_reset();
        kit = new VESAKit(mode);
        FUZZ_CHECK(kit->Status == VESA_READY, "mode 0x%x: status %d", mode, kit->Status);
        kit->VESAInit256();
        kit_mode = mode;
    }
    screen = kit;
    fit_frame_to_screen();
    polys = Numb;
    topy = bottomy = oldtopy = oldbottomy = 0;
    ispr_esc = ispr_w = ispr_v = ispr_space = 0;
    ispr_up = ispr_left = ispr_right = ispr_down = 0;
    screen->VESASet256Palette(reinterpret_cast<char*>(palette));
    screen->VESAClearPage();
    SmartKeys();
    main_loop();
    OldKeys();

    const uint32_t width = screen->Width, height = screen->Height;
    const unsigned char* buffer = screen->Buffer;
    static const std::vector<unsigned char> zeros(1024 * 768, 0);
    const size_t pixels = size_t(width) * height;
    for (size_t i = 0; pixels <= zeros.size() && std::memcmp(buffer, zeros.data(), pixels) != 0; i++) {
        FUZZ_CHECK(buffer[i] == 0, "pixel (%zu, %zu) = %d left in the frame buffer after the loop",
                   i % width, i / width, buffer[i]);
    }
    const bool empty = topy == int32_t(height) && bottomy == 0;
    // A triangle whose top lies exactly on the row below the frame widens only bottomy, so
    // topy may stay at Height; neither may leave 0..Height.
    FUZZ_CHECK(empty || (topy >= 0 && topy <= int32_t(height) && bottomy >= 0 && bottomy < int32_t(height)),
               "band %d..%d in a frame of %u rows", topy, bottomy, height);
    FUZZ_CHECK(mi >= -PLG_EYE_LIMIT && mi <= PLG_EYE_LIMIT, "distance %d after the loop", mi);
    FUZZ_CHECK(th >= -720 && th < 720 && phi >= -720 && phi < 720,
               "angles %d, %d after the loop leave the tables", th, phi);
    screen = nullptr;
    w_screen = nullptr;
    machine_attach(nullptr);
}
