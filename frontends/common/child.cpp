// Child processes with pipes and a deadline.
#include "frontends/common/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

namespace {
// The -1 left behind makes a repeated close do nothing, so cleanup can name every end, and poll
// skips the entry.
void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// This process's environment (`environ`, from <unistd.h>) with `changes` ("NAME=VALUE") in
// place of the same names.
std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    // The '=' stays in the name, so that PATH= cannot match PATHEXT=.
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
}  // namespace

// Forks the program with its three standard streams on pipes, then feeds its input and drains both
// outputs in one poll loop until both outputs close or the deadline passes, and finally reaps it.
ChildResult child_run(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& dir, int timeout_ms,
                      const std::vector<std::string>& environment) {
    ChildResult result;
    int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    // Close-on-exec drops the original pipe ends in the child; the dup2 copies survive. A child
    // still holding the write end of its own input would never see that input end.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) {
        for (int* p : {in_pipe, out_pipe, err_pipe}) close_fd(p[0]), close_fd(p[1]);
        result.err = "cannot make pipes for " + program;
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Built before the fork because allocating memory is not async-signal-safe. envp points into
    // these strings, so they must stay unchanged until exec.
    std::vector<std::string> env_entries = child_environment(environment);
    std::vector<char*> envp;
    for (std::string& e : env_entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        // An ignored signal stays ignored across exec, so the default is put back for the new
        // program.
        signal(SIGPIPE, SIG_DFL);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // While this process held a write end of the output pipes, its reads would never reach end of
    // file.
    close_fd(in_pipe[0]);
    close_fd(out_pipe[1]);
    close_fd(err_pipe[1]);
    if (pid < 0) {
        for (int* p : {in_pipe, out_pipe, err_pipe}) close_fd(p[0]), close_fd(p[1]);
        result.err = "cannot start " + program;
        return result;
    }
    // A child that stops reading its input must not end this process.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    // A blocking write could stall on a full pipe while the child stalls on its own full output,
    // and neither would move again.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) close_fd(in_fd);
    // One deadline covers the whole exchange; output arriving does not extend it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int outputs[2] = {out_pipe[0], err_pipe[0]};
    while (outputs[0] >= 0 || outputs[1] >= 0) {
        int left_ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count());
        if (left_ms <= 0) {
            result.timed_out = true;
            break;
        }
        pollfd fds[3] = {{outputs[0], POLLIN, 0}, {outputs[1], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        // An interrupted poll starts the round again with the remaining time worked out afresh.
        if (poll(fds, 3, left_ms) < 0) continue;
        for (int i = 0; i < 2; i++) {
            if (outputs[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(outputs[i], buf, sizeof buf);
            if (n > 0) {
                // Read on past the bound, so that the child is never held up by a full pipe.
                std::string& kept = i == 0 ? result.out : result.err;
                // Kept text never exceeds the bound, so this unsigned subtraction cannot wrap;
                // with no room left, bytes are read and dropped.
                const size_t room = CHILD_OUTPUT_KEPT - kept.size();
                if (size_t(n) > room) result.cut = true;
                kept.append(buf, std::min(size_t(n), room));
            } else if (n == 0 || errno != EINTR) {
                close_fd(outputs[i]);
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            // A full pipe or an interruption is retried in a later round. Any other error, such as
            // a closed reader, gives up on the input; closing after the last byte tells the child
            // that its input has ended.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) close_fd(in_fd);
        }
    }
    close_fd(in_fd);
    close_fd(outputs[0]);
    close_fd(outputs[1]);
    // The kill comes before the wait, which would otherwise last as long as the overdue child.
    if (result.timed_out) kill(pid, SIGKILL);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGPIPE, &previous, nullptr);
    if (result.timed_out) {
        // Tested first, so a timeout reports -1 and not 128 + 9 = 137 from the SIGKILL sent above.
        result.status = -1;
    } else if (WIFEXITED(wstatus)) {
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.status = 128 + WTERMSIG(wstatus);
    }
    return result;
}
