// glintorb: the program on the emulated PC, its whole screen in a window (the text screen with
// the menu, the messages and the report, and the graphics), steered by the window's keyboard
// and mouse. Started from a terminal, the terminal keeps working as well: the console's text
// appears there too, and a key from either answers the program.
//
//   glintorb [--exit-at-end] [--] [PROGRAM ARGUMENTS]
//
// The window and its events live on the process's main thread (event_loop.h), the program on a
// thread of its own (surroundings.h). Every way out of the program ends on the program thread
// (exit, or main's status passed to exit): the window thread closes the window, lets go of SDL
// and then waits for the process to end, so the program's exit never runs destructors under a
// thread still at work.
#include <sys/stat.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.h"
#include "frontends/common/builtin_font.h"
#include "frontends/common/handoff.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/model_import.h"
#include "frontends/common/mouse.h"
#include "frontends/common/options.h"
#include "frontends/common/psf_font.h"
#include "frontends/common/recorder.h"
#include "frontends/common/shared_files.h"
#include "frontends/common/start.h"
#include "platform/conio.h"
#include "platform/console_output.h"
#include "platform/machine.h"
#include "render/workers.h"
#include "frontends/window/event_loop.h"
#include "frontends/window/launch.h"
#include "frontends/window/surroundings.h"

namespace {

constexpr char USAGE[] =
    "usage: glintorb [--exit-at-end] [--threads N] [--import-option OPT]... [--drag-degrees DEG]\n"
    "                [--zoom-step PERCENT] [--] MODEL [dth] [dphi] [dmi] [scale]\n"
    "       glintorb --check-display | --help | --version\n"
    "Runs glintorb in a window that shows its whole screen: the mode menu, the messages and the\n"
    "report in text mode, then the model. Keys typed in the window answer the program; from a\n"
    "terminal, the terminal's keys do as well and its text appears there too. The mouse turns\n"
    "the model by the distance dragged, zooms by a share of the distance per wheel notch and\n"
    "toggles the wireframe (right button); a click answers the menu and \"press a key\".\n"
    "F12 saves the screen as glintorb-0001.png onwards; F9 starts and stops recording it as\n"
    "glintorb-0001.mp4 onwards (--record-format); Alt+Enter toggles full screen. The model may\n"
    "be a file: URI. Started without a console (standard input neither a terminal nor a pipe,\n"
    "as a desktop starts it), glintorb with no model shows the bundled one, runs beside the\n"
    "model's own env.map or the bundled one when the current folder has none, and keeps the\n"
    "last screen until a key or a close.\n"
    "MODEL is a PLG file, or a model in another format (OBJ, STL, PLY, glTF, 3DS, OFF,\n"
    "Collada, FBX, ...), which glintorb-import turns into a temporary PLG file first.\n";

constexpr char NO_DISPLAY[] =
    "glintorb: no display found (DISPLAY/WAYLAND_DISPLAY not set or unreachable): run it on a "
    "desktop, under a virtual X server (xvfb-run -a build/bin/glintorb MODEL), or use glintorb-headless\n";

// Standard input a person or a script types into: a terminal or a pipe. Without either (a
// desktop gives /dev/null or nothing) the window is the only console.
bool console_on_standard_input() {
    if (isatty(STDIN_FILENO)) return true;
    struct stat st {};
    return fstat(STDIN_FILENO, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

// For builds with LeakSanitizer: libdbus, which SDL starts for the desktop's services, drops
// its last pointer to one block of its own at start-up. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The window's part of the start (frontends/common/start.h): SDL and the launch plan, the
// console on the window's text screen, and the program on a thread of its own beside the
// window's.
class WindowFrontEnd : public FrontEnd {
public:
    bool exit_at_end = false;
    ModelImport* model_import = nullptr;   // the title says when it converted the model
    bool check_display = false;
    MouseSettings mouse;
    std::string record_format;   // --record-format; empty: MP4 where this build writes it, else GIF

    int prepare(std::vector<std::string>& arguments) override {
        // Titles are UTF-8 ("choose a mode: 1–5 or click"): X takes them in the locale's
        // character set, so the character set is UTF-8 even where the environment names none.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // Ctrl+C in the terminal ends the run as usual
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // A drag ends where it leaves the window: the pointer is not held by the window while a
        // button is down, so leaving it is seen.
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
        // Only drivers that show a window count as a display: SDL would otherwise settle for its
        // invisible offscreen one. Wayland is tried only where a compositor can be looked for.
        if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
            bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr || std::getenv("XDG_RUNTIME_DIR") != nullptr;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fputs(NO_DISPLAY, stderr);
            std::fprintf(stderr, "glintorb: the video system said: %s\n", SDL_GetError());
            return 1;
        }
        if (check_display) return 0;
        SDL_StopTextInput();

        // What the program is given: the model as the program can open it (the start then
        // chooses the folder it runs in, beside an env.map).
        bool console = console_on_standard_input();
        plan_ = launch_plan(arguments, console, shared_folder());

        // The built-in font; the console font's file only in a build that has none.
        std::string builtin_error, font_error;
        if (!builtin_font(font_, &builtin_error) && !psf_font_load(PSF_CONSOLE_FONT, font_, &font_error)) {
            std::fprintf(stderr, "glintorb: no console font (%s; %s): the text screen shows no characters\n",
                         builtin_error.c_str(), font_error.c_str());
        }
        options_.model = plan_.title_model.empty() ? nullptr : plan_.title_model.c_str();
        options_.hold_at_end = !console && !exit_at_end;
        options_.font = &font_;
        if (model_import != nullptr) model_import->collect_messages = !console;
        if (!plan_.error.empty()) {
            std::string message = "glintorb: " + plan_.error + "\n";
            std::fputs(message.c_str(), stderr);
            return import_failed(message);
        }
        arguments = plan_.arguments;
        options_.mouse = mouse;
        if (!record_format.empty()) {
            options_.record_format = record_format;
        } else if (!recording_unavailable(".mp4").empty()) {
            options_.record_format = "gif";
        }
        workers_set_paced(true);   // the program waits for the display's refresh at every frame
        return START_GO_ON;
    }

    void console() override {
        console_output_to_screen();
        console_keyboard_attached();
    }

    Surroundings& surroundings() override { return surroundings_; }

    // Never returns: the process ends on the program thread (exit, or main's status passed to
    // exit) while this thread waits, so nothing here is destroyed under a thread at work.
    int run(ProgramArguments& program) override {
        if (model_import != nullptr && !model_import->converted().empty() && options_.model != nullptr) {
            if (plan_.title_model.find('.') == std::string::npos) plan_.title_model += ".plg";
            plan_.title_model += " (old PLG, converted)";
            options_.model = plan_.title_model.c_str();
        }
        return run_on_machine(glintorb_main, program.argc(), program.argv());
    }

    // Started without a terminal, a model that cannot be opened or imported is said where the
    // person looks: on the window's text screen, which stays until a key or a close; then the
    // run ends with status 1.
    int import_failed(const std::string& message) override {
        if (!options_.hold_at_end) return 1;
        failure_message = message;
        console();
        machine_attach(&surroundings_);
        return run_on_machine(say_failure, 0, nullptr);
    }

private:
    // The message on the PC's console, as the program would print it.
    static int say_failure(int, char**) {
        std::fputs(failure_message.c_str(), stdout);
        return 1;
    }
    static inline std::string failure_message;

    // `entry` on the machine, on a thread of its own beside the window's. Never returns.
    int run_on_machine(int (*entry)(int, char**), int argc, char** argv) {
        WindowThread window(handoff_, surroundings_, close_requested_, options_);
        std::thread program_thread([entry, argc, argv] { std::exit(machine_run(entry, argc, argv)); });
        window.run();
        handoff_.stopped();
        for (;;) pause();
    }

    LaunchPlan plan_;
    ConsoleFont font_;
    WindowOptions options_;
    MonitorHandoff handoff_;
    std::atomic<bool> close_requested_{false};
    WindowSurroundings surroundings_{handoff_, close_requested_};
};

}  // namespace

int main(int argc, char** argv) {
    // Locals of main: once the program runs, main never returns (WindowFrontEnd::run).
    WindowFrontEnd window;
    ModelImport model_import;
    window.model_import = &model_import;
    ChosenMap chosen_map("glintorb");
    std::vector<Option> rows = {
        {{"--exit-at-end"}, "", "end as soon as the program does, in every case (for scripts)",
         option_set(window.exit_at_end)},
        {{"--check-display"}, "", "end with status 0 when a display can show the window, else 1\n(for scripts)",
         option_set(window.check_display)},
        {{"--record-format"}, "FORMAT", "what F9 records: mp4 (H.264, the default), webm (VP9) or gif",
         [&window](const std::string& format) {
             if (format != "mp4" && format != "webm" && format != "gif") {
                 return std::string("--record-format takes mp4, webm or gif");
             }
             std::string missing = recording_unavailable("." + format);
             if (!missing.empty()) return "--record-format " + format + ": " + missing;
             window.record_format = format;
             return std::string();
         }},
    };
    for (Option& row : mouse_options(window.mouse)) rows.push_back(std::move(row));
    StartPlan plan{{"glintorb", USAGE, std::move(rows), ""}, &model_import, &chosen_map};
    plan.find_map = true;
    return front_end_start(argc, argv, std::move(plan), window);
}
