// Xvfb, the window front end as a child process, and the X tools that drive and watch it.
#include "window/xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include "support/support.h"

namespace {

// Tries each PATH entry in turn, as a shell would, and falls back to two usual folders when PATH
// is unset. Empty entries are skipped.
bool on_path(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        // On the last entry colon is npos, and npos - start is still a huge length, so substr
        // takes the rest: "/usr/bin:/bin" gives "/usr/bin", then start 9 gives "/bin".
        std::string dir = dirs.substr(start, colon - start);
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

// Parses a binary PPM (P6, maxval 255) as import writes it.
bool parse_ppm(const std::string& data, Capture& picture) {
    // The position is shared with the lambda below, so each token() call carries on where the last
    // one stopped.
    size_t pos = 0;
    auto token = [&]() -> std::string {
        while (pos < data.size()) {
            if (data[pos] == '#') {
                while (pos < data.size() && data[pos] != '\n') pos++;
            } else if (std::isspace(static_cast<unsigned char>(data[pos]))) {
                pos++;
            } else {
                break;
            }
        }
        size_t start = pos;
        while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) pos++;
        // At the end of the data the token is empty, and atoi makes it 0, so a header cut short
        // fails the checks below.
        return data.substr(start, pos - start);
    };
    if (token() != "P6") return false;
    // Width and height are read in statements of their own because the order of the calls is the
    // order of the fields.
    int width = std::atoi(token().c_str());
    int height = std::atoi(token().c_str());
    if (std::atoi(token().c_str()) != 255 || width <= 0 || height <= 0) return false;
    pos++;   // the one whitespace byte before the samples
    // Widened before multiplying, so a large picture can't overflow int. 320 x 240 needs 230400
    // bytes.
    size_t size = size_t(width) * size_t(height) * 3;
    // Bytes after the samples are tolerated, missing ones are not. The picture is written only
    // past this point, so a failed parse leaves it as it was.
    if (data.size() < pos + size) return false;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(data.begin() + long(pos), data.begin() + long(pos + size));
    return true;
}

}  // namespace

// Names the first tool that is absent, with the packages to install; an empty string means all
// three were found.
std::string window_tests_missing_tool() {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (!on_path(tool)) return std::string(tool) + " is not installed (packages xvfb, xdotool, imagemagick)";
    }
    return "";
}

// Starts the server and blocks until it reports its display number through a pipe. A failure
// leaves its reason in failure_.
VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
        failure_ = "pipe";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The write end stays open across exec, as pipe() sets no close-on-exec flag, and the
        // server is told its number.
        std::string fd = std::to_string(fds[1]);
        // With -displayfd the server picks a free display itself, so runs side by side don't
        // clash. -noreset keeps it from resetting when its last client leaves, which happens often
        // here as each tool connects and goes.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent's copy of the write end must go, or the read below would never see end of file if
    // the server died early.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        failure_ = "fork";
        return;
    }
    pid_ = pid;
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // End of file before any digit: the server gave up. The child is reaped here and pid_ set to
    // -1, so the destructor won't signal it again.
    if (number.empty()) {
        failure_ = "Xvfb did not start";
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    // kill() with 0 or -1 would reach a whole group of processes, so only a real child gets past
    // this.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Listens on the root window, where the server reports the mapping of its direct children. Windows
// mapped before the constructor returns may go unreported.
MapWatch::MapWatch(const VirtualDisplay& display) {
    x_ = XOpenDisplay(display.name().c_str());
    if (x_ == nullptr) return;
    XSelectInput(x_, DefaultRootWindow(x_), SubstructureNotifyMask);
    XSync(x_, False);   // watching from here on
}

MapWatch::~MapWatch() {
    if (x_ != nullptr) XCloseDisplay(x_);
}

std::vector<std::string> MapWatch::mapped() {
    // Not an empty list, which would read as "no window was mapped".
    if (x_ == nullptr) return {"(no connection to the display)"};
    // The round trip brings in the events the server has already sent, so the loop below drains
    // them without blocking. Ids add up over calls, and a window mapped twice is listed twice.
    XSync(x_, False);
    while (XPending(x_) > 0) {
        XEvent event;
        XNextEvent(x_, &event);
        if (event.type == MapNotify) mapped_.push_back(std::to_string(event.xmap.window));
    }
    return mapped_;
}

// In this process alone (a new mount namespace, whose mounts reach no other), `folder`
// shows the empty folder `empty` instead of its files. Root makes the namespace itself; anyone
// else through a user namespace of their own, where the machine allows one.
bool hide_folder_here(const std::string& folder, const std::string& empty) {
    // The result is not checked: a folder left by an earlier call will do, and if there is none
    // the bind mount at the end fails.
    mkdir(empty.c_str(), 0755);
    // Read before unshare, because inside a new user namespace with no map yet these calls return
    // the overflow ids.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWNS) != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        auto put = [](const char* file, const std::string& text) {
            int fd = open(file, O_WRONLY);
            bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0) close(fd);
            return written;
        };
        // The kernel lets an unprivileged process write gid_map only after setgroups is denied.
        // For user 1000 the map is "0 1000 1": root inside stands for that one user outside.
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return false;
        }
    }
    // Must precede the bind: on a shared mount tree the bind would otherwise spread to the parent
    // namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return mount(empty.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// Tries it in a child, since the namespace ends with that process and the caller's own view of the
// files stays unchanged.
bool can_hide_folder(const std::string& folder, const std::string& empty) {
    pid_t pid = fork();
    if (pid == 0) _exit(hide_folder_here(folder, empty) ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t Capture::lit_pixels() const {
    size_t count = 0;
    // A pixel counts once if any channel is non-zero, so (0, 0, 1) is lit. The bound i + 2 ignores
    // an incomplete last pixel.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) count += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
    return count;
}

// Forks the program with its input from a pipe, /dev/null or a new terminal, according to console.
// Setup failures in the child show up as exit statuses from wait(): 125 for hiding the folder, 126
// for chdir, 127 for exec.
WindowRun::WindowRun(const VirtualDisplay& display, const std::vector<std::string>& args, const std::string& input,
                     const std::string& dir, Console console, const std::string& hidden_folder)
    : display_(display), dir_(dir) {
    int in_pipe[2];
    if (pipe(in_pipe) != 0) return;
    int master = -1;
    pid_t pid = console == terminal ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
    if (pid == 0) {
        if (console != terminal) dup2(console == none ? open("/dev/null", O_RDONLY) : in_pipe[0], 0);
        close(in_pipe[0]);
        close(in_pipe[1]);
        if (!hidden_folder.empty() && !hide_folder_here(hidden_folder, dir + "/.hidden-folder")) _exit(125);
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (console != terminal) {
            // Relative names, so this has to follow the chdir; out() and err() read the same files
            // through dir_. On a terminal both streams go to the terminal instead.
            int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
        }
        setenv("DISPLAY", display.name().c_str(), 1);
        // Keeps the program off a Wayland session the tests may have been started from.
        unsetenv("WAYLAND_DISPLAY");
        // SDL's own renderer: a virtual X server has no GPU, and the GL one would run Mesa's
        // software rasteriser threads, which the sanitizers cannot see into.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(GLINTORB_WINDOW_EXE));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GLINTORB_WINDOW_EXE, argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    pid_ = pid;
    if (console == terminal && pid > 0) {
        terminal_ = master;
        // Drains the terminal all the time, as a program that fills its buffer would block on
        // output. The thread holds this, so the object must stay in place until the destructor
        // joins it.
        terminal_reader_ = std::thread([this] {
            char chunk[4096];
            for (;;) {
                ssize_t n = read(terminal_, chunk, sizeof chunk);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;   // EIO once the program has gone
                // Held for the append only, not during the blocking read, so out() can copy the
                // text while the program is silent.
                std::lock_guard<std::mutex> guard(terminal_lock_);
                terminal_output_.append(chunk, size_t(n));
            }
        });
    }
    // The console keys are read one at a time; all of them can wait in the pipe at once.
    signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, writing to a program that has ended returns an error instead of
    // killing the tests.
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
        // The program ended before reading: its status tells.
    }
    // The program sees end of input after the last key.
    close(in_pipe[1]);
}

void WindowRun::type_on_terminal(const std::string& text) const {
    if (terminal_ >= 0 && write(terminal_, text.data(), text.size()) < 0) {
        // The program has gone: its status tells.
    }
}

WindowRun::~WindowRun() {
    // A zero wait reaps a program that has already ended; only one still running is killed.
    if (pid_ > 0 && status_ < 0 && !wait(std::chrono::seconds(0))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Joined after the program's end, which makes the thread's read fail, and before the close, as
    // the thread still uses the descriptor.
    if (terminal_reader_.joinable()) terminal_reader_.join();
    if (terminal_ >= 0) close(terminal_);
}

std::string WindowRun::x_tool(const std::vector<std::string>& args, int* status) const {
    // env sets DISPLAY for the tool alone; the test process keeps its own environment.
    std::vector<std::string> with_display = {"DISPLAY=" + display_.name()};
    with_display.insert(with_display.end(), args.begin(), args.end());
    RunResult r = run_program("/usr/bin/env", with_display, "", dir_, 30);
    if (status) *status = r.status;
    return r.out;
}

std::string WindowRun::find_window(std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // By class, then title: xdotool's search by name skips titles in UTF-8 ("1–5").
        std::istringstream found(x_tool({"xdotool", "search", "--onlyvisible", "--classname", "^glintorb$"}));
        for (std::string id; std::getline(found, id);) {
            // rfind from position 0 is a "starts with" test.
            if (window_title(id).rfind("glintorb - ", 0) == 0) return id;
        }
        // No window will come from a program that has ended, so there's no point in using up the
        // timeout.
        if (wait(std::chrono::seconds(0))) return "";
        pause_ms(100);
    }
    return "";
}

std::string WindowRun::window_title(const std::string& window) const {
    std::string title = x_tool({"xdotool", "getwindowname", window});
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

std::string WindowRun::focused_window() const {
    std::string focused = x_tool({"xdotool", "getwindowfocus"});
    while (!focused.empty() && focused.back() == '\n') focused.pop_back();
    return focused;
}

bool WindowRun::capture(const std::string& window, Capture& picture) const {
    int status = -1;
    std::string ppm = x_tool({"import", "-window", window, "-depth", "8", "ppm:-"}, &status);
    // Both must hold: a tool that fails may still have printed something.
    return status == 0 && parse_ppm(ppm, picture);
}

// Sends the message a window manager sends when its close button is pressed, so the program can
// shut down in its own way.
bool WindowRun::close_window(const std::string& window) const {
    Display* x = XOpenDisplay(display_.name().c_str());
    if (x == nullptr) return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(std::strtoul(window.c_str(), nullptr, 10));
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    // Format 32 means the payload is read as longs, hence data.l below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the server delivers to the client that created the window. A non-zero
    // result says the event was sent, not that the program acted on it.
    Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    return sent != 0;
}

// Presses at a fixed point in the window, then moves by (dx, dy) in each step: dx 10 with 5 steps
// travels 50 pixels. The pauses let the program see separate movements.
void WindowRun::drag(const std::string& window, int dx, int dy, int steps, int pause) const {
    x_tool({"xdotool", "mousemove", "--window", window, "360", "270", "mousedown", "1"});
    for (int i = 0; i < steps; i++) {
        // The "--" keeps a negative distance from being taken for an option.
        x_tool({"xdotool", "mousemove_relative", "--", std::to_string(dx), std::to_string(dy)});
        pause_ms(pause);
    }
    x_tool({"xdotool", "mouseup", "1"});
}

void WindowRun::click_at(const std::string& window, int x, int y) const {
    x_tool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

bool WindowRun::window_size(const std::string& window, int& width, int& height) const {
    std::string shell = x_tool({"xdotool", "getwindowgeometry", "--shell", window});
    std::smatch w, h;
    // Both sizes are matched before either is stored, so on failure the caller's values are
    // unchanged.
    if (!std::regex_search(shell, w, std::regex("WIDTH=([0-9]+)")) ||
        !std::regex_search(shell, h, std::regex("HEIGHT=([0-9]+)"))) {
        return false;
    }
    width = std::atoi(w[1].str().c_str());
    height = std::atoi(h[1].str().c_str());
    return true;
}

// X counts the wheel as buttons too, 4 for up and 5 for down, so this also scrolls.
void WindowRun::click(const std::string& window, int button, int times) const {
    x_tool({"xdotool", "mousemove", "--window", window, "360", "270"});
    for (int i = 0; i < times; i++) {
        x_tool({"xdotool", "click", std::to_string(button)});
        pause_ms(60);
    }
}

void WindowRun::focus_away() const {
    Display* x = XOpenDisplay(display_.name().c_str());
    if (x == nullptr) return;
    XSetInputFocus(x, DefaultRootWindow(x), RevertToNone, CurrentTime);
    // Waits until the server has handled the request, so the focus has moved by the time this
    // returns.
    XSync(x, False);
    XCloseDisplay(x);
}

bool WindowRun::wait(std::chrono::seconds timeout) {
    // A child can be reaped only once, so its status is kept and later calls answer from it.
    if (status_ >= 0) return true;
    if (pid_ <= 0) return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int wstatus = 0;
        pid_t done = waitpid(pid_, &wstatus, WNOHANG);
        if (done == pid_) {
            // Death by a signal is reported as shells do it: SIGKILL, 9, becomes 137.
            status_ = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            return true;
        }
        // Checked after the poll, so a timeout of zero still looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pause_ms(20);
    }
}

std::string WindowRun::out() const {
    if (terminal_ < 0) return read_file(dir_ + "/stdout.txt");
    // The reader thread may be appending, so the copy is made under its lock.
    std::lock_guard<std::mutex> guard(terminal_lock_);
    return terminal_output_;
}

// Filled only without a terminal; with one, the error text is part of out().
std::string WindowRun::err() const { return read_file(dir_ + "/stderr.txt"); }

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
