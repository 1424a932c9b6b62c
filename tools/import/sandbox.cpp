// The child process that meets the file with a reader (see reader.h), run by the child runner
// under the import's limits. The child reads and sends the mesh back over a pipe; the parent
// turns every way the child can end into a result or a message.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "frontends/common/child.h"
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
    Reader(const std::string& d) : data_(d) {}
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
    const std::string& data_;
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

// The child's side: reads, and writes the reply to `fd`. Its status is 0 when the reply was
// written whole.
int child(const ChildReader& reader, int fd) {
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
    return write_all(fd, w.data.data(), w.data.size()) ? 0 : 3;
}

}  // namespace

bool sandbox_limits_memory() { return child_limits_memory(); }

bool sandboxed_read(const ChildReader& reader, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                    UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting) {
    ChildOptions options;
    options.core_dump = false;
    options.limits.timeout_ms = int(std::ceil(limits.seconds * 1000));
    options.limits.cpu_seconds = std::floor(limits.seconds) + 1;
    options.limits.memory_mb = limits.memory_mb;
    options.limits.output_kept = MAX_REPLY_BYTES;
    options.limits.stop_when_cut = true;
    options.waiting = waiting;
    ChildResult run = child_call([&reader](int fd) { return child(reader, fd); }, options);
    const bool too_long = run.timed_out, too_big = run.cut;
    const int status = run.status;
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
    if (status > 128) {
        int sig = status - 128;
        if (sig == SIGXCPU) {
            error = std::string("the reader used more than ") + seconds + " s of processor time and was stopped";
        } else {
            error = "the reader crashed on this file (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
        }
        return false;
    }
    Reader r(run.out);
    uint32_t kind = 99;
    if (status != 0 || !r.u32(kind) || kind > 2) {
        error = "the reader ended without a result (status " + std::to_string(status) + ")";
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
