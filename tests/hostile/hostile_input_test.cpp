// Hostile inputs, end to end through glintorb-headless: models and env.map files that are
// empty, huge, garbled, out of range or cut short. Each run must end with the program's own
// message and exit status 1 (or, for inputs that are merely unusual, run and end normally),
// never with a crash, a hang or a sanitizer report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

namespace {

const std::vector<std::string> ESCAPE_AT_ONCE = {"--keys", "0:+esc"};
// Menu key 1 (VGA), the key the instructions wait for, and one for the pause after
// "non-colorable polygons" (a key left over is drained at shutdown).
const std::string KEYS_IN = "1  ";

const std::string TRIANGLE = "tri 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n";

std::vector<std::string> args_for(std::vector<std::string> program_args) {
    std::vector<std::string> args = ESCAPE_AT_ONCE;
    args.insert(args.end(), program_args.begin(), program_args.end());
    return args;
}

std::string le32(int32_t v) {
    const uint32_t u = uint32_t(v);
    return std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
}

std::string stored(const std::string& bytes) { return le32(-int32_t(bytes.size())) + bytes; }

// An RDC block of long runs of one byte (each run at most 4114 bytes, at most 16 runs).
std::string run_block(int total, unsigned char byte) {
    std::string items;
    uint16_t control = 0;
    int runs = 0;
    while (total > 0) {
        const int r = total < 4114 ? total : 4114;
        items += char(0x10 | ((r - 19) & 0x0F));
        items += char((r - 19) >> 4);
        items += char(byte);
        control = uint16_t((control << 1) | 1);
        runs++;
        total -= r;
    }
    control = uint16_t(control << (16 - runs));
    std::string block{char(control & 0xFF), char(control >> 8)};
    block += items;
    return le32(int32_t(block.size())) + block;
}

// A valid env.map of 66336 bytes of contents: one stored block (header and palette), then
// four compressed blocks of 16384 bytes for the map, then the zero length.
std::string small_envmap() {
    std::string out = stored(std::string(800, '\x10'));
    for (int b = 0; b < 4; b++) out += run_block(16384, (unsigned char)(0x20 + b));
    return out + le32(0);
}

struct Case {
    const char* name;
    std::string model;               // written as model.plg
    std::vector<std::string> extra;  // program arguments after the model
    int status;
    std::string out;                 // must appear on standard output
};

void check_run(const RunResult& r, int status, const std::string& out, const std::string& err,
               const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r.status, status) << r.out << r.err;
    if (!out.empty()) {
        EXPECT_NE(r.out.find(out), std::string::npos) << r.out;
    }
    if (!err.empty()) {
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

}  // namespace

TEST(HostileModel, TableOfModels) {
    const std::string trouble = "Trouble loading the Plg File:\n";
    const std::vector<Case> cases = {
        {"empty model", "", {}, 0, "Scene has 0 points and 0 triangles."},
        {"blank lines only", "\n\n\n", {}, 0, "Scene has 0 points and 0 triangles."},
        {"vertex count 2^31", "o 2147483648 1\n", {}, 1,
         "Reading o with 2147483647 vertexes and 1 polygons...\n" + trouble +
             "This version only supports 15000 vertices."},
        {"polygon count 2^31", "o 3 2147483648\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", {}, 1,
         trouble + "I didn't find the correct number of polygons."},
        {"negative count -2^31", "o -2147483648 1\n", {}, 1,
         trouble + "I found a negative number of vertices or polygons."},
        {"triangles past capacity", "o 3 2147483647\n0 0 0\n1 0 0\n0 1 0\n" +
             [] { std::string s; for (int i = 0; i < 7501; i++) s += "1 4 0 1 2 0\n1 4 2 1 0 2\n"; return s; }(),
         {}, 1, trouble + "This version only supports 15000 triangles."},
        {"index -1", "o 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 -1\n", {}, 1,
         trouble + "I found a polygon with a vertex outside its object."},
        {"index 15000", "o 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 15000 2\n", {}, 1,
         trouble + "I found a polygon with a vertex outside its object."},
        {"quad index past the object", "a 3 1\n0 0 0\n1 0 0\n0 1 0\n1 4 0 1 2 3\nb 1 0\n5 5 5\n", {}, 1,
         trouble + "I found a polygon with a vertex outside its object."},
        {"coordinate 1e30", "o 3 1\n1e30 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", {}, 1,
         trouble + "There was a vertex coordinate that is not a number or does not fit in 32 bits."},
        {"coordinate nan", "o 3 1\n0 nan 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", {}, 1,
         trouble + "There was a vertex coordinate that is not a number or does not fit in 32 bits."},
        {"coordinate inf", "o 3 1\n0 0 -inf\n1 0 0\n0 1 0\n1 3 0 1 2\n", {}, 1,
         trouble + "There was a vertex coordinate that is not a number or does not fit in 32 bits."},
        {"coordinate past the bound", "o 3 1\n4097 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n", {}, 1,
         trouble + "There was a vertex coordinate beyond 4096 after scaling; try a smaller scale."},
        {"scale 1e30", TRIANGLE, {"2", "2", "1", "1e30"}, 1,
         trouble + "There was a vertex coordinate that is not a number or does not fit in 32 bits."},
        {"scale 1e-30 flattens the model", TRIANGLE, {"2", "2", "1", "1e-30"}, 0,
         "Scene has 3 points and 1 triangles."},
        {"object word of 100 characters", std::string(100, 'n') + " 0 0\n", {}, 1,
         trouble + "I found an object line word longer than 99 characters."},
        {"five corners", "o 3 1\n0 0 0\n1 0 0\n0 1 0\n1 5 0 1 2 0 1\n", {}, 1,
         trouble + "This version only supports 3 and 4 point polygons."},
    };
    for (const Case& c : cases) {
        ScratchDir dir("hostile-model");
        dir.add_default_envmap();
        dir.write("model.plg", c.model);
        std::vector<std::string> program = {"model.plg"};
        program.insert(program.end(), c.extra.begin(), c.extra.end());
        check_run(run_lone_headless(dir, args_for(program), KEYS_IN), c.status, c.out, "", c.name);
    }
}

// Bytes of every value, no line structure: deterministic, so the message is pinned.
TEST(HostileModel, BinaryGarbage) {
    ScratchDir dir("hostile-garbage");
    dir.add_default_envmap();
    std::string garbage;
    uint32_t state = 12345;
    for (int i = 0; i < 65536; i++) {
        state = state * 1103515245u + 12345u;
        garbage += char(state >> 24);
    }
    dir.write("model.plg", garbage);
    const RunResult r = run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN);
    // The first objects' words are short runs of bytes between blanks, counts of 0; then a
    // run of 100 or more non-blank bytes comes up as a word.
    check_run(r, 1, "Trouble loading the Plg File:\nI found an object line word longer than 99 characters.",
              "", "binary garbage");
}

// A 1 GB file of zero bytes (sparse, so nothing is written to disk): one read takes 999 of
// them, and the object line it gives has no words.
TEST(HostileModel, GigabyteOfZeroBytes) {
    ScratchDir dir("hostile-sparse");
    dir.add_default_envmap();
    const std::string path = dir.file("model.plg");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
    close(fd);
    check_run(run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN), 1,
              "Trouble loading the Plg File:\nI didn't find the format: object_name #vertices #polys.", "",
              "1 GB of zero bytes");
}

// A 1 GB line of "0 " after an object line announcing 15000 vertices and 2^31 - 1 polygons,
// streamed through a named pipe: every 999-character read of it is a vertex line, then a
// polygon line, until the triangle store is full. The loader must refuse without holding the
// line and without reading all of it.
TEST(HostileModel, GigabyteLine) {
    ScratchDir dir("hostile-longline");
    dir.add_default_envmap();
    const std::string path = dir.file("model.plg");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // Waits for the program to open the pipe (or for the run to end without it); writing
        // stops when the program closes its end (the test runner ignores SIGPIPE).
        int fd = -1;
        while (fd < 0 && !stop) {
            fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0) return;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        const std::string head = "line 15000 2147483647\n";
        std::string chunk;
        for (int i = 0; i < 32768; i++) chunk += "0 ";
        bool ok = write(fd, head.data(), head.size()) == ssize_t(head.size());
        for (int64_t sent = 0; ok && sent < (int64_t(1) << 30); sent += int64_t(chunk.size())) {
            ok = write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
        }
        if (ok) ok = write(fd, "\n", 1) == 1;
        close(fd);
    });
    const RunResult r = run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN, 120);
    stop = true;
    writer.join();
    check_run(r, 1, "Trouble loading the Plg File:\nThis version only supports 15000 triangles.", "",
              "1 GB line");
}

TEST(HostileEnvmap, TableOfFiles) {
    const std::string valid = small_envmap();
    const std::string full_block(16384, '\x01');
    struct EnvCase {
        const char* name;
        std::string file;
        std::string err;
    };
    const std::vector<EnvCase> cases = {
        {"zero bytes", "", "Can't read block length.\n"},
        {"compressed block of 16385", le32(16385) + std::string(16385, '\0') + le32(0),
         "Block of 16385 bytes in env.map: a block holds at most 16384 bytes.\n"},
        {"stored block of 16385", le32(-16385) + std::string(16385, '\0') + le32(0),
         "Block of 16385 bytes in env.map: a block holds at most 16384 bytes.\n"},
        {"length -2^31", le32(INT32_MIN), "Block of 2147483648 bytes in env.map: a block holds at most 16384 bytes.\n"},
        {"70001 bytes of contents",
         stored(full_block) + stored(full_block) + stored(full_block) + stored(full_block) +
             stored(std::string(70001 - 4 * 16384, '\x02')) + le32(0),
         "env.map holds more than 70000 bytes of contents.\n"},
        {"contents too short", stored(std::string(800, '\x03')) + le32(0),
         "env.map holds 800 bytes of contents; the palette and the map need 66336.\n"},
        {"block decoding past 16384", [] {
             // Five long runs of 4114: 20570 bytes from one block.
             std::string block{char(0x00), char(0xF8)};
             for (int i = 0; i < 5; i++) block += std::string{char(0x1F), char(0xFF), char(0x07)};
             return le32(int32_t(block.size())) + block + le32(0);
         }(), "Bad compressed block in env.map"},
        {"copy before the start", [] {
             std::string block{char(0x00), char(0x80), char(0x3F), char(0x01)};
             return le32(int32_t(block.size())) + block + le32(0);
         }(), "Bad compressed block in env.map"},
        {"item cut off", [] {
             std::string block{char(0x00), char(0x80), char(0x11)};
             return le32(int32_t(block.size())) + block + le32(0);
         }(), "Bad compressed block in env.map"},
        {"no zero length", valid.substr(0, valid.size() - 4), "Can't read block length.\n"},
    };
    for (const EnvCase& c : cases) {
        ScratchDir dir("hostile-env");
        dir.write("env.map", c.file);
        dir.write("model.plg", TRIANGLE);
        check_run(run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN), 1, "", c.err, c.name);
    }
}

TEST(HostileEnvmap, MissingFile) {
    ScratchDir dir("hostile-noenv");
    dir.write("model.plg", TRIANGLE);
    check_run(run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN), 1, "",
              "Can't open env.map: No such file or directory.\n", "no env.map");
}

// The valid small file cut at every field: at the start and inside each length field, and
// inside each block (the stored one, the compressed ones).
TEST(HostileEnvmap, TruncatedAtEveryField) {
    const std::string valid = small_envmap();
    {
        ScratchDir dir("hostile-valid");
        dir.write("env.map", valid);
        dir.write("model.plg", TRIANGLE);
        check_run(run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN), 0,
                  "Scene has 3 points and 1 triangles.", "", "the uncut file");
    }
    struct Cut {
        size_t at;
        const char* err;
    };
    std::vector<Cut> cuts;
    size_t pos = 0;
    while (pos < valid.size()) {
        const int32_t length = int32_t(uint8_t(valid[pos]) | (uint8_t(valid[pos + 1]) << 8) |
                                       (uint8_t(valid[pos + 2]) << 16) | (uint32_t(uint8_t(valid[pos + 3])) << 24));
        cuts.push_back({pos, "Can't read block length.\n"});
        cuts.push_back({pos + 2, "Can't read block length.\n"});
        if (length == 0) break;
        const size_t size = size_t(length < 0 ? -length : length);
        const char* block_err = length < 0 ? "Can't read uncompressed block.\n" : "Can't read compressed block.\n";
        cuts.push_back({pos + 4 + 1, block_err});
        cuts.push_back({pos + 4 + size - 1, block_err});
        pos += 4 + size;
    }
    ASSERT_EQ(cuts.size(), 5u * 4u + 2u);   // five blocks and the zero length
    for (const Cut& cut : cuts) {
        ScratchDir dir("hostile-cut");
        dir.write("env.map", valid.substr(0, cut.at));
        dir.write("model.plg", TRIANGLE);
        const std::string name = "cut at byte " + std::to_string(cut.at);
        check_run(run_lone_headless(dir, args_for({"model.plg"}), KEYS_IN), 1, "", cut.err, name.c_str());
    }
}
