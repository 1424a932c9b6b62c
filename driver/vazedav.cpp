// The program's entry: start-up in its fixed order, the main loop, shutdown and the report.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/vesalib.h"
#include "driver/driver.h"
#include "envmapfile/envmapfile.h"
#include "glintorb_version.h"
#include "platform/conio.h"
#include "render/filler.h"
#include "render/render.h"
#include "scene/scene.h"

VESAKit* screen = nullptr;
int32_t offst[FRAME_MAX_ROWS];
int32_t MAXX = 0;
int32_t MAXY = 0;
unsigned char* w_screen = nullptr;
int32_t dth = 0;
int32_t dphi = 0;
int32_t dmi = 0;
unsigned char wire = 0;

namespace {

constexpr int FILE_NAME_SIZE = 300;   // the file-name buffer, terminating zero included
constexpr double TICKS_PER_SECOND = 18.2;
constexpr int32_t TICKS_PER_DAY = 0x1800B0;   // the BIOS count restarts at 0 after this many
constexpr char USAGE[] = "Syntax: glintorb file.plg [dth] [dphi] [dmi] [scale]";

// Every start-up failure ends the run with status 1, so that scripts see it failed.
constexpr int EXIT_STARTUP_FAILURE = 1;

struct MenuMode {
    char key;
    int mode;
};
constexpr MenuMode MENU_MODES[] = {
    {'1', 0x63}, {'2', 0x100}, {'3', 0x101}, {'4', 0x103}, {'5', 0x105},
};

[[noreturn]] void fail_startup(const char* line) {
    std::puts(line);
    std::exit(EXIT_STARTUP_FAILURE);
}

// Shows the menu once and reads keys until one of 1 to 5; other keys are ignored silently.
int select_mode() {
    std::printf("Select mode:\n1. Standard VGA\n2. VESA 640x400\n3. VESA 640x480            \n"
                "4. VESA 800x600\n5. VESA 1024x768\n");
    std::fflush(stdout);
    for (;;) {
        int key = getch();
        for (const MenuMode& m : MENU_MODES) {
            if (key == m.key) return m.mode;
        }
    }
}

// Reads one optional step argument as atoi does; 0 (or no number at all) is refused.
int32_t read_step(int argc, char** argv, int position, int32_t fallback, const char* refusal) {
    if (argc <= position) return fallback;
    int32_t value = std::atoi(argv[position]);
    if (value == 0) fail_startup(refusal);
    return value;
}

// Rounds a speed toward zero into an int; values beyond the int range are held at its ends.
int speed_as_int(double value) {
    if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
    if (!(value < 2147483648.0)) return INT32_MAX;
    return int(value);
}

void print_credits() {
    std::printf(
        "glintorb - real-time environment-mapped polygon viewer, by the glintorb team\n"
        "Environment-mapped Gouraud-shaded polygons, drawn in 32-bit fixed point.\n"
        "\n"
        "glintorb runs under any DPMI host and in the standard VGA mode or in VESA\n"
        "Super VGA modes up to 1024x768. If the speed is too low, choose a lower\n"
        "resolution at the start.\n"
        "\n"
        "Thanks to everyone who shared polygon models in the PLG format and to the\n"
        "authors of the VESA BIOS Extensions documents.\n"
        "Contact: the glintorb team, through the project's issue tracker.\n"
        "\n");
}

void print_report(int32_t start_tick, int32_t end_tick, int32_t frames) {
    std::printf("Distance: %d, theta:%d, phi:%d\n", mi, th, phi);
    std::printf("Scene has %d points and %d triangles.\n", int(totalvertex), int(Numb));
    // The BIOS counter restarts at midnight; a run across it still spans end - start ticks
    // modulo one day.
    int32_t ticks = end_tick - start_tick;
    if (end_tick < start_tick) ticks += TICKS_PER_DAY;
    double seconds = ticks / TICKS_PER_SECOND;
    double frames_per_second = 0.0;
    double triangles_per_second = 0.0;
    if (ticks != 0) {   // a run shorter than one tick reports both speeds as 0
        frames_per_second = frames / seconds;
        triangles_per_second = double(Numb) * frames / seconds;
    }
    std::printf("Rendering speed: %d triangles/sec (%3.1f frames/sec).\n",
                speed_as_int(triangles_per_second), frames_per_second);
}

}  // namespace

void fit_frame_to_screen() {
    for (uint32_t r = 0; r < screen->Height && r < uint32_t(FRAME_MAX_ROWS); r++) {
        offst[r] = int32_t(r * screen->Width);
    }
    MAXX = int32_t(screen->Width) - 1;
    MAXY = int32_t(screen->Height) - 1;
    w_screen = screen->Buffer;
    initgour(int(screen->Width), int(screen->Height));
}

void prepare_model() {
    std::puts("Centering objects...");
    center_objects();
    std::puts("Fixing sin and cos tables...");
    buildmysins();
    std::puts("Fixing normals of polygon vectors...");
    fixkaueta();
    std::puts("Fixing centers...");
    fixcenters();
    std::puts("Fixing colors...");
}

int glintorb_main(int argc, char** argv) {
    // The scene store's arrays; a refusal ends the run before anything is shown.
    if (!scene_allocate()) std::exit(EXIT_STARTUP_FAILURE);

    // The screen mode from the menu, and the display kit for it; a kit that cannot work
    // reports why and ends the run.
    int mode = select_mode();
    screen = new VESAKit(mode);
    if (screen->Status != 0) {
        screen->report();
        delete screen;
        screen = nullptr;
        std::exit(EXIT_STARTUP_FAILURE);
    }

    // The palette and the environment map from env.map.
    do_decompress();

    // The solid view, and the frame limits, row tables and filler for the kit's frame size.
    wire = 0;
    fit_frame_to_screen();

    // The title banner.
    std::printf("\nglintorb %s - environment-mapped polygon viewer, by the glintorb team\n\n", GLINTORB_VERSION);

    // The argument count: a model file and up to four numbers.
    if (argc < 2 || argc > 6) fail_startup(USAGE);

    // The model file opened for reading: ".plg" is appended to a name without any ".".
    char file_name[FILE_NAME_SIZE];
    size_t name_length = std::strlen(argv[1]);
    bool has_dot = std::strchr(argv[1], '.') != nullptr;
    if (name_length + (has_dot ? 0 : 4) >= sizeof file_name) {
        std::printf("The model file name is too long: at most %d characters fit, \".plg\" "
                    "included.\n", FILE_NAME_SIZE - 1);
        std::exit(EXIT_STARTUP_FAILURE);
    }
    std::memcpy(file_name, argv[1], name_length + 1);
    if (!has_dot) std::strcat(file_name, ".plg");
    in = std::fopen(file_name, "rt");
    if (in == nullptr) {
        std::printf("I can't find %s \n", file_name);
        std::exit(EXIT_STARTUP_FAILURE);
    }

    // The steps and the scale, in this order; the first refusal ends the run.
    dth = read_step(argc, argv, 2, 2, "I don't understand dth.");
    dphi = read_step(argc, argv, 3, 2, "I don't understand dphi.");
    dmi = read_step(argc, argv, 4, 0, "I don't understand dmi.");
    scal = 1.0f;
    if (argc > 5) {
        scal = float(std::atof(argv[5]));
        if (scal == 0.0f) fail_startup("I don't understand scale.");
    }

    // The model read into the scene store; a loader refusal prints its line and ends the run.
    int loaded = load_plg(in);
    if (loaded != 0) {
        std::puts("Trouble loading the Plg File:");
        if (const char* line = plg_error_line(loaded)) std::puts(line);
        std::fclose(in);
        in = nullptr;
        std::exit(EXIT_STARTUP_FAILURE);
    }
    in = nullptr;   // the loader has closed it

    // The model centred, the tables built, the normals and the triangle centres formed.
    prepare_model();

    // The first camera: azimuth 0, polar angle 60, one and a half radii from the centre; a
    // distance step of 0 becomes one hundredth of the radius, plus one.
    th = 0;
    phi = 60;
    mi = (3 * radius) / 2;
    if (dmi == 0) dmi = radius / 100 + 1;

    // The instructions, then a wait for one key.
    std::printf("\n\nTo navigate, use the cursor keys.\n");
    std::printf("To zoom in/out, use SPACEBAR/V.\n");
    std::printf("To toggle wireframe view, press and release W.\n\n");
    std::printf("You can press multiple keys at the same time.\n\n");
    std::printf("To abort, hit ESC.\n");
    std::fflush(stdout);
    getch();

    // The key flags cleared; W is left alone, no handler has run yet.
    ispr_space = 0;
    ispr_v = 0;
    ispr_left = 0;
    ispr_right = 0;
    ispr_up = 0;
    ispr_down = 0;
    ispr_esc = 0;

    // Graphics on, the palette set, the frame cleared; the draw routines walk every triangle.
    screen->VESAInit256();
    screen->VESASet256Palette(reinterpret_cast<char*>(palette));
    polys = Numb;
    screen->VESAClearPage();

    // The keyboard handler installed, the start tick read, and the frames until Esc.
    SmartKeys();
    int32_t start_tick = readtime();
    int32_t frames = main_loop();

    // Shutdown.
    int32_t end_tick = readtime();
    OldKeys();
    delete screen;
    screen = nullptr;
    print_credits();
    print_report(start_tick, end_tick, frames);
    return 0;
}
