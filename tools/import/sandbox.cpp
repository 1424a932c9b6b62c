// The import's child process (see sandbox.h), run by the child runner under the import's
// limits: the child reads the file, runs the pipeline and sends its steps and then the PLG
// text back over a pipe; the parent shows the steps and turns every way the child can end into
// a result or a message.
#include "tools/import/sandbox.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "frontends/common/child.h"

namespace {

// The largest reply taken from the child: a PLG file as large as the import reads, and a little.
constexpr size_t MAX_REPLY_BYTES = (size_t(1) << 30) + 4096;

// The reply is a sequence of records, all fields in the machine's byte order, each a u32 kind
// and then:
//   STEP: the step's name (u32 length, text), f64 share of the work done; any number of them,
//         as the pipeline goes, and then exactly one of the three below, which ends the reply;
//   RESULT: the PLG text (u32 length, text), the format's name (u32 length, text), u32 up
//         axis, f64 scale, then each of COUNTS as u64;
//   MESSAGE: why the import failed (u32 length, text);
//   OUT_OF_MEMORY: nothing (the child ran out of memory under its limit).
enum ReplyKind : uint32_t { STEP = 0, RESULT = 1, MESSAGE = 2, OUT_OF_MEMORY = 3 };

// The counts of ImportStats in the reply, in this order.
constexpr size_t ImportStats::*COUNTS[] = {
    &ImportStats::objects,         &ImportStats::input_triangles, &ImportStats::input_vertices,
    &ImportStats::dropped_primitives, &ImportStats::welded_vertices, &ImportStats::degenerate,
    &ImportStats::duplicates,      &ImportStats::sheets,          &ImportStats::unused_vertices,
    &ImportStats::reoriented,      &ImportStats::inside_out,      &ImportStats::simplified_from,
    &ImportStats::simplified_to,   &ImportStats::folds_before,    &ImportStats::folds_after,
    &ImportStats::folds_repaired,  &ImportStats::crease_splits,   &ImportStats::output_vertices,
    &ImportStats::output_triangles};

class Writer {
public:
    void u32(uint32_t v) { bytes(&v, 4); }
    void u64(uint64_t v) { bytes(&v, 8); }
    void f64(double v) { bytes(&v, 8); }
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
    explicit Reader(const std::string& d) : data_(d) {}
    bool u32(uint32_t& v) { return bytes(&v, 4); }
    bool u64(uint64_t& v) { return bytes(&v, 8); }
    bool f64(double& v) { return bytes(&v, 8); }
    bool text(std::string& s) {
        uint32_t n;
        if (!u32(n) || n > left()) return false;
        s.assign(&data_[pos_], n);
        pos_ += n;
        return true;
    }
    bool bytes(void* p, size_t n) {
        if (n > left()) return false;
        std::memcpy(p, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    size_t left() const { return data_.size() - pos_; }
    size_t read() const { return pos_; }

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

// The child's side: the work, its steps written as they come, then the end of the reply. Its
// status is 0 when the reply was written whole.
int child(const ChildImport& work, int fd) {
    bool written = true;
    auto step = [fd, &written](const char* name, double done) {
        Writer w;
        w.u32(STEP);
        w.text(name);
        w.f64(done);
        written = written && write_all(fd, w.data.data(), w.data.size());
    };
    Writer w;
    try {
        test_fault();
        std::string text, error;
        ImportStats stats;
        if (!work(text, stats, error, step)) {
            w.u32(MESSAGE);
            w.text(error);
        } else {
            w.u32(RESULT);
            w.text(text);
            w.text(stats.format);
            w.u32(uint32_t(stats.up));
            w.f64(stats.scale);
            w.u32(stats.plg_strict ? 1 : 0);
            w.text(stats.old_plg_dialect);
            for (size_t ImportStats::*count : COUNTS) w.u64(stats.*count);
        }
    } catch (const std::bad_alloc&) {
        w = Writer{};
        w.u32(OUT_OF_MEMORY);
    } catch (const std::exception& e) {
        w = Writer{};
        w.u32(MESSAGE);
        w.text(e.what());
    }
    return written && write_all(fd, w.data.data(), w.data.size()) ? 0 : 3;
}

// Takes the steps at the front of what the child sent so far, and shows them.
class Steps {
public:
    explicit Steps(const ProgressFn& progress) : progress_(progress) {}
    void take(std::string& out) {
        for (;;) {
            Reader r(out);
            uint32_t kind;
            std::string name;
            double done;
            if (!r.u32(kind) || kind != STEP || !r.text(name) || !r.f64(done)) return;
            out.erase(0, r.read());
            last_ = name;
            if (progress_) progress_(name.c_str(), done);
        }
    }
    // While the child is still reading, a share that creeps towards 0.3.
    void waiting() {
        if (last_ != "reading" || !progress_) return;
        reading_ += (0.3 - reading_) * 0.05;
        progress_("reading", reading_);
    }

    // The step the child is in: the last one it named, "reading" before the first.
    const std::string& now() const { return last_; }

private:
    const ProgressFn& progress_;
    std::string last_ = "reading";
    double reading_ = 0;
};

}  // namespace

bool sandbox_limits_memory() { return child_limits_memory(); }

bool sandboxed_import(const ChildImport& work, const ImportLimits& limits, std::string& text, ImportStats& stats,
                      std::string& error, const ProgressFn& progress) {
    Steps steps(progress);
    ChildOptions options;
    options.core_dump = false;
    options.limits.timeout_ms = int(std::ceil(limits.seconds * 1000));
    options.limits.cpu_seconds = std::floor(limits.seconds) + 1;
    options.limits.memory_mb = limits.memory_mb;
    options.limits.output_kept = MAX_REPLY_BYTES;
    options.limits.stop_when_cut = true;
    options.waiting = [&steps] { steps.waiting(); };
    options.taking = [&steps](std::string& out) { steps.take(out); };
    ChildResult run = child_call([&work](int fd) { return child(work, fd); }, options);

    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limits.seconds);
    const std::string stopped = " and was stopped while " + steps.now();
    if (run.timed_out) {
        error = std::string("the import took longer than ") + seconds + " s" + stopped;
        return false;
    }
    if (run.cut) {
        error = "the import's result is too large";
        return false;
    }
    if (run.status > 128) {
        int sig = run.status - 128;
        if (sig == SIGXCPU) {
            error = std::string("the import used more than ") + seconds + " s of processor time" + stopped;
        } else {
            error = "the import crashed on this file while " + steps.now() + " (signal " + std::to_string(sig) + ", " +
                    strsignal(sig) + ")";
        }
        return false;
    }
    Reader r(run.out);
    uint32_t kind = 99;
    if (run.status != 0 || !r.u32(kind) || kind == STEP || kind > OUT_OF_MEMORY) {
        error = "the import ended without a result (status " + std::to_string(run.status) + ")";
        return false;
    }
    if (kind == OUT_OF_MEMORY) {
        error = "the import needed more than " + std::to_string(limits.memory_mb) + " MB of memory" + stopped;
        return false;
    }
    if (kind == MESSAGE) {
        std::string message;
        r.text(message);
        error = message.empty() ? "the import failed" : message;
        return false;
    }
    uint32_t up = 0, strict = 0;
    bool whole = r.text(text) && r.text(stats.format) && r.u32(up) && up <= uint32_t(UpAxis::MinusZ) &&
                 r.f64(stats.scale) && r.u32(strict) && strict <= 1 && r.text(stats.old_plg_dialect);
    stats.plg_strict = strict == 1;
    for (size_t ImportStats::*count : COUNTS) {
        uint64_t value = 0;
        whole = whole && r.u64(value);
        stats.*count = size_t(value);
    }
    if (!whole || r.left() != 0) {
        error = "the import's result is broken";
        return false;
    }
    stats.up = UpAxis(up);
    return true;
}
