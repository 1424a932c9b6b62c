// Child processes: the limits set in the child, its streams through pipes, the deadline.
#include "frontends/common/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// How often a run calls `waiting`, and looks for the end of a child whose output it no longer
// collects where the system cannot say when it ends.
constexpr int WAITING_CALL_MS = 100;
constexpr int EXIT_CHECK_MS = 10;

// A descriptor that becomes readable when the child ends, or -1 where there is none.
int end_fd(pid_t pid) {
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The -1 left behind makes a repeated close do nothing, so cleanup can name every end, and poll
// skips the entry.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// The three pipes of a child: its standard input, and what it writes that is collected.
struct Pipes {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};

    bool make(bool collect_out, bool collect_err) {
        return pipe2(in, O_CLOEXEC) == 0 && (!collect_out || pipe2(out, O_CLOEXEC) == 0) &&
               (!collect_err || pipe2(err, O_CLOEXEC) == 0);
    }
    void close_all() {
        for (int* p : {in, out, err}) close_fd(p[0]), close_fd(p[1]);
    }
};

// This process's environment (`environ`, from <unistd.h>) with `changes` ("NAME=VALUE") in
// place of the same names.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e != nullptr; e++) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : changes) replaced = replaced || name_of(change) == name_of(entry);
        if (!replaced) result.push_back(entry);
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

// In the child, from fork to exec or to the body: its streams, its folder and its limits.
// Only async-signal-safe calls. A body writes its reply to the out pipe, not to its standard
// output.
void enter_child(const ChildOptions& options, pid_t parent, const Pipes& pipes, bool body) {
    // The child ends with the process that started it (the check covers a parent that ended
    // before the request was made).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    dup2(pipes.in[0], 0);
    if (!body && pipes.out[1] >= 0) dup2(pipes.out[1], 1);
    if (pipes.err[1] >= 0) dup2(pipes.err[1], 2);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
    if (options.umask >= 0) umask(mode_t(options.umask));
    if (!options.core_dump) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
    const ChildLimits& limits = options.limits;
    if (limits.memory_mb > 0 && child_limits_memory()) {
        rlim_t bytes = rlim_t(limits.memory_mb) << 20;
        rlimit as{bytes, bytes};
        setrlimit(RLIMIT_AS, &as);
    }
    if (limits.cpu_seconds > 0) {
        // SIGXCPU at the soft limit, a kill at the hard one a second later.
        rlim_t seconds = rlim_t(std::ceil(limits.cpu_seconds));
        rlimit cpu{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    signal(SIGPIPE, SIG_DFL);
}

// The parent's side: feeds the input, collects the streams, keeps the deadline and the
// limits on the output, and waits for the child's end.
ChildResult watch_child(pid_t pid, Pipes& pipes, const ChildOptions& options) {
    ChildResult result;
    close_fd(pipes.in[0]);
    close_fd(pipes.out[1]);
    close_fd(pipes.err[1]);
    // A child that stops reading its input must not end this process.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const std::string& input = options.input;
    const ChildLimits& limits = options.limits;
    fcntl(pipes.in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    int in_fd = pipes.in[1];
    pipes.in[1] = -1;
    if (input.empty()) close_fd(in_fd);
    int streams[2] = {pipes.out[0], pipes.err[0]};
    pipes.out[0] = pipes.err[0] = -1;

    int ended = end_fd(pid);
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(limits.timeout_ms);
    auto next_waiting = start + std::chrono::milliseconds(WAITING_CALL_MS);
    bool reaped = false, stop = false;
    int wstatus = 0;
    while (!reaped && !stop) {
        const bool collecting = streams[0] >= 0 || streams[1] >= 0;
        int wait_ms = collecting || ended >= 0 ? WAITING_CALL_MS : EXIT_CHECK_MS;
        if (limits.timeout_ms > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result.timed_out = stop = true;
                break;
            }
            wait_ms = int(std::min<long long>(wait_ms, left));
        }
        // The child's end is looked for once its collected output has all come.
        pollfd fds[4] = {{streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}, {in_fd, POLLOUT, 0},
                         {collecting ? -1 : ended, POLLIN, 0}};
        int ready = poll(fds, 4, wait_ms);
        if (ready > 0) {
            for (int i = 0; i < 2; i++) {
                if (streams[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                ssize_t n = read(streams[i], buf, sizeof buf);
                if (n > 0) {
                    // Read on past the bound, so that the child is never held up by a full pipe.
                    std::string& kept = i == 0 ? result.out : result.err;
                    const size_t room = limits.output_kept - std::min(kept.size(), limits.output_kept);
                    if (size_t(n) > room) result.cut = true;
                    kept.append(buf, std::min(size_t(n), room));
                    if (i == 0 && options.taking) options.taking(kept);
                } else if (n == 0 || errno != EINTR) {
                    close_fd(streams[i]);
                }
            }
            if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
                ssize_t n = write(in_fd, input.data() + written, input.size() - written);
                if (n > 0) written += size_t(n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) close_fd(in_fd);
            }
        }
        if (result.cut && limits.stop_when_cut) stop = true;
        if (options.waiting && Clock::now() >= next_waiting) {
            options.waiting();
            next_waiting = Clock::now() + std::chrono::milliseconds(WAITING_CALL_MS);
        }
        // Once nothing more is collected the child's end is what is waited for.
        if (streams[0] < 0 && streams[1] < 0) {
            pid_t done = waitpid(pid, &wstatus, WNOHANG);
            reaped = done == pid || (done < 0 && errno != EINTR);
        }
    }
    if (stop) kill(pid, SIGKILL);   // before its pipes close, so that SIGKILL is what ends it
    close_fd(ended);
    close_fd(in_fd);
    close_fd(streams[0]);
    close_fd(streams[1]);
    while (!reaped && waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGPIPE, &previous, nullptr);
    if (result.timed_out) {
        result.status = -1;
    } else if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.status = 128 + WTERMSIG(wstatus);
    }
    return result;
}

ChildResult failed_start(const std::string& what) {
    ChildResult result;
    result.err = what;
    return result;
}

}  // namespace

bool child_limits_memory() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

ChildResult child_run(const std::string& program, const std::vector<std::string>& args,
                      const ChildOptions& options) {
    Pipes pipes;
    if (!pipes.make(!options.share_output, !options.share_output)) {
        pipes.close_all();
        return failed_start("cannot make pipes for " + program);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_entries = child_environment(options.environment);
    std::vector<char*> envp;
    for (std::string& e : env_entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        enter_child(options, parent, pipes, false);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) {
        pipes.close_all();
        return failed_start("cannot start " + program);
    }
    return watch_child(pid, pipes, options);
}

ChildResult child_call(const std::function<int(int reply_fd)>& body, const ChildOptions& options) {
    Pipes pipes;
    if (!pipes.make(true, false)) {
        pipes.close_all();
        return failed_start("cannot make pipes for a child");
    }
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        enter_child(options, parent, pipes, true);
        close_fd(pipes.in[0]);
        close_fd(pipes.in[1]);
        close_fd(pipes.out[0]);
        int status = body(pipes.out[1]);
        std::fflush(nullptr);
        _exit(status);
    }
    if (pid < 0) {
        pipes.close_all();
        return failed_start("cannot start a child");
    }
    return watch_child(pid, pipes, options);
}
