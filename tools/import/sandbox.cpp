// The child process that meets the file with a reader (see reader.h). The child reads and
// sends the mesh back over a pipe; the parent waits with a wall-clock deadline and turns
// every way the child can end into a result or a message.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "tools/import/reader.h"

namespace {

// The largest reply taken from the child: the biggest mesh a reader hands over, and a little.
constexpr size_t MAX_REPLY_BYTES = size_t(20'000'000) * 3 * 4 * 4 + 4096;

// Reply layout, all fields in the machine's byte order:
//   u32 kind (0 mesh, 1 message, 2 out of memory), then for a message or out of memory:
//   u32 length, text (empty for out of memory);
//   for a mesh: u32 format length, format text, u64 objects, u64 dropped, u32 up axis,
//   u64 vertices, u64 triangles, floats (3 per vertex), u32 corners (3 per triangle),
//   u64 colour words, each as u32 length and text, and when there are colour words,
//   u32 colour numbers (1 per triangle).
class Writer {
public:
    void u32(uint32_t v) { bytes(&v, 4); }
    void u64(uint64_t v) { bytes(&v, 8); }
    void text(const std::string& s) {
        u32(uint32_t(s.size()));
        bytes(s.data(), s.size());
    }
    void bytes(const void* p, size_t n) {
        const char* c = static_cast<const char*>(p);
        data.insert(data.end(), c, c + n);
    }
    std::vector<char> data;
};

class Reader {
public:
    Reader(const std::vector<char>& d) : data_(d) {}
    bool u32(uint32_t& v) { return bytes(&v, 4); }
    bool u64(uint64_t& v) { return bytes(&v, 8); }
    bool text(std::string& s) {
        uint32_t n;
        if (!u32(n) || n > left()) return false;
        s.assign(&data_[pos_], n);
        pos_ += n;
        return true;
    }
    bool bytes(void* p, size_t n) {
        if (n > left()) return false;
        if (n == 0) return true;   // an empty mesh's arrays have no storage to copy into
        std::memcpy(p, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    size_t left() const { return data_.size() - pos_; }

private:
    const std::vector<char>& data_;
    size_t pos_ = 0;
};

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w, n -= size_t(w);
    }
    return true;
}

// Faults a test can ask the child for (GLINTORB_IMPORT_TEST_FAULT), to show what the parent
// makes of a crash, a runaway and a memory blow-up without relying on a reader's bugs.
void test_fault() {
    const char* fault = std::getenv("GLINTORB_IMPORT_TEST_FAULT");
    if (!fault) return;
    if (std::strcmp(fault, "abort") == 0) std::abort();
    if (std::strcmp(fault, "spin") == 0) {
        volatile unsigned long n = 0;
        for (;;) n = n + 1;
    }
    if (std::strcmp(fault, "allocate") == 0) {
        std::vector<char*> blocks;
        for (;;) {
            char* block = new char[64 << 20];
            std::memset(block, 1, 64 << 20);
            blocks.push_back(block);
        }
    }
}

[[noreturn]] void child(const ChildReader& reader, const ReadLimits& limits, int fd, pid_t parent) {
    // The reader ends with the import, however that ends (a front end or a tool that stops
    // the import at its time limit kills it).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(3);
    if (sandbox_limits_memory()) {
        rlim_t bytes = rlim_t(limits.memory_mb) << 20;
        rlimit as{bytes, bytes};
        setrlimit(RLIMIT_AS, &as);
    }
    rlim_t cpu = rlim_t(limits.seconds) + 1;
    rlimit cpu_limit{cpu, cpu + 1};
    setrlimit(RLIMIT_CPU, &cpu_limit);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);

    Writer w;
    try {
        test_fault();
        Mesh mesh;
        ImportStats stats;
        UpAxis up = UpAxis::PlusY;
        std::string error;
        if (!reader(mesh, stats, up, error)) {
            w.u32(1);
            w.text(error);
        } else {
            w.u32(0);
            w.text(stats.format);
            w.u64(stats.objects);
            w.u64(stats.dropped_primitives);
            w.u32(uint32_t(up));
            w.u64(mesh.vertex_count());
            w.u64(mesh.triangle_count());
            w.bytes(mesh.positions.data(), mesh.positions.size() * sizeof(float));
            w.bytes(mesh.triangles.data(), mesh.triangles.size() * sizeof(uint32_t));
            w.u64(mesh.colours.size());
            for (const std::string& colour : mesh.colours) w.text(colour);
            if (!mesh.colours.empty()) w.bytes(mesh.colour_of.data(), mesh.colour_of.size() * sizeof(uint32_t));
        }
    } catch (const std::bad_alloc&) {
        w = Writer{};
        w.u32(2);
        w.text("");
    } catch (const std::exception& e) {
        w = Writer{};
        w.u32(1);
        w.text(e.what());
    }
    _exit(write_all(fd, w.data.data(), w.data.size()) ? 0 : 3);
}

}  // namespace

bool sandbox_limits_memory() {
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

bool sandboxed_read(const ChildReader& reader, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                    UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot start the reader: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start the reader: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        child(reader, limits, fds[1], parent);
    }
    close(fds[1]);

    std::vector<char> reply;
    bool too_long = false, too_big = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    char buffer[1 << 16];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            too_long = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = poll(&p, 1, int(std::min<long long>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            if (waiting) waiting();
            continue;
        }
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (reply.size() + size_t(n) > MAX_REPLY_BYTES) {
            too_big = true;
            break;
        }
        reply.insert(reply.end(), buffer, buffer + n);
    }
    close(fds[0]);
    if (too_long || too_big) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limits.seconds);
    if (too_long) {
        error = std::string("the reader took longer than ") + seconds + " s and was stopped";
        return false;
    }
    if (too_big) {
        error = "the reader's result is too large";
        return false;
    }
    if (WIFSIGNALED(status)) {
        int sig = WTERMSIG(status);
        if (sig == SIGXCPU) {
            error = std::string("the reader used more than ") + seconds + " s of processor time and was stopped";
        } else {
            error = "the reader crashed on this file (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
        }
        return false;
    }
    Reader r(reply);
    uint32_t kind = 99;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !r.u32(kind) || kind > 2) {
        error = "the reader ended without a result (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return false;
    }
    if (kind == 2) {
        error = "the reader needed more than " + std::to_string(limits.memory_mb) + " MB of memory and was stopped";
        return false;
    }
    if (kind == 1) {
        std::string message;
        r.text(message);
        error = message.empty() ? "the reader failed" : message;
        return false;
    }
    uint64_t objects, dropped, vertices, triangles;
    uint32_t up;
    if (!r.text(stats.format) || !r.u64(objects) || !r.u64(dropped) || !r.u32(up) || !r.u64(vertices) ||
        !r.u64(triangles) || up > uint32_t(UpAxis::MinusZ) || vertices > r.left() / 12 ||
        triangles > r.left() / 12 || r.left() < vertices * 12 + triangles * 12) {
        error = "the reader's result is broken";
        return false;
    }
    stats.objects = objects;
    stats.dropped_primitives = dropped;
    guessed_up = UpAxis(up);
    mesh.positions.resize(3 * vertices);
    mesh.triangles.resize(3 * triangles);
    r.bytes(mesh.positions.data(), mesh.positions.size() * sizeof(float));
    r.bytes(mesh.triangles.data(), mesh.triangles.size() * sizeof(uint32_t));
    bool broken = false;
    for (uint32_t c : mesh.triangles) broken = broken || c >= vertices;
    uint64_t colours = 0;
    broken = broken || !r.u64(colours) || colours > r.left() / 4;
    for (uint64_t i = 0; !broken && i < colours; i++) {
        mesh.colours.emplace_back();
        broken = !r.text(mesh.colours.back());
    }
    if (!broken && colours > 0) {
        broken = r.left() != triangles * 4;
        if (!broken) {
            mesh.colour_of.resize(triangles);
            r.bytes(mesh.colour_of.data(), mesh.colour_of.size() * sizeof(uint32_t));
            for (uint32_t c : mesh.colour_of) broken = broken || c >= colours;
        }
    }
    if (broken || r.left() != 0) {
        error = "the reader's result is broken";
        return false;
    }
    return true;
}
