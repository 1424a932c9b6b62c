// The glintorb-import command (see command.h).
#include "tools/import/command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "frontends/common/options.h"
#include "frontends/common/output_file.h"
#include "tools/import/oldplg.h"
#include "tools/import/reader.h"
#include "tools/import/simplify.h"

namespace {

// Turns a model file into a PLG file. The options are parsed into a CommandLine, the input is
// checked and a reader picked by its name, and reading and pipeline run together in a sandboxed
// child under time and memory limits. The text and statistics come back to import_command, which
// writes the output only after success, so a failed import leaves an existing file untouched.
// Progress bar, errors and report go to standard error, which leaves standard output to the old
// dialects' description under --unless-strict.
constexpr char PROGRAM[] = "glintorb-import";
// The help's text of DEFAULT_CREASE_DEG (change them together).
#define CREASE_DEFAULT_TEXT "60"
constexpr size_t MAX_PLG_BYTES = size_t(1) << 30;

// The whole text must be one finite number from lo to hi, both included. strtod stops at the first
// character it cannot use, so "60x" leaves end on the x and is refused, and empty text is caught
// by the first test. value is overwritten even when the answer is false.
bool parse_double(const char* text, double lo, double hi, double& value) {
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an older error would otherwise
    // refuse a good number.
    errno = 0;
    value = std::strtod(text, &end);
    return *text != '\0' && *end == '\0' && errno == 0 && std::isfinite(value) && value >= lo && value <= hi;
}

const char* axis_name(UpAxis a) {
    switch (a) {
        case UpAxis::PlusX: return "x";
        case UpAxis::MinusX: return "-x";
        case UpAxis::PlusZ: return "z";
        case UpAxis::MinusZ: return "-z";
        case UpAxis::MinusY: return "-y";
        default: return "y";
    }
}

// Looks at the last path component alone and ignores case: "dir/Ship.PLG" matches, "old.plg/ship"
// does not. The length test keeps the start given to substr from wrapping below zero for shorter
// names.
bool ends_with_plg(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() < 4) return false;
    std::string ext = base.substr(base.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".plg";
}

// A bar on standard error when it is a terminal and the work has taken half a second.
class Progress {
public:
    // With standard error sent to a file or pipe the bar stays off, so no carriage returns end up
    // in a log.
    explicit Progress(bool enabled) : enabled_(enabled && isatty(2)), start_(std::chrono::steady_clock::now()) {}
    ~Progress() { done(); }
    void show(const char* step, double fraction) {
        if (!enabled_) return;
        if (std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500)) return;
        constexpr int WIDTH = 30;
        // Half done gives 15 of 30 marks. The clamp matters because printf takes a negative
        // precision as none given and would print the whole string.
        int filled = std::clamp(int(fraction * WIDTH), 0, WIDTH);
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%% %-12s", filled, "##############################", WIDTH - filled,
                     "..............................", int(fraction * 100), step);
        std::fflush(stderr);
        drawn_ = true;
    }
    // Blanks the bar's line with 60 spaces and returns to its start, so that the next message
    // begins on an empty line. Clearing drawn_ makes a second call do nothing, which lets the
    // destructor call it again after import_command has.
    void done() {
        if (drawn_) std::fprintf(stderr, "\r%60s\r", "");
        drawn_ = false;
    }

private:
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
};

// Expects the statistics of a finished import. Dropped primitives, simplification and repaired
// folds are mentioned only when their counts are not zero.
void report(const CommandLine& line, const ImportStats& s) {
    std::fprintf(stderr, "%s: %s -> %s\n", PROGRAM, line.in.c_str(), line.out.c_str());
    std::fprintf(stderr, "  format      %s, %zu object%s\n", s.format.c_str(), s.objects, s.objects == 1 ? "" : "s");
    std::fprintf(stderr, "  input       %zu triangles, %zu vertices", s.input_triangles, s.input_vertices);
    if (s.dropped_primitives) std::fprintf(stderr, " (%zu points, lines and bad faces dropped)", s.dropped_primitives);
    std::fprintf(stderr, "\n  up          %s\n", axis_name(s.up));
    std::fprintf(stderr, "  welded      %zu -> %zu vertices\n", s.input_vertices, s.welded_vertices);
    std::fprintf(stderr, "  removed     %zu degenerate, %zu duplicate, %zu two-sided triangles; %zu unused vertices\n",
                 s.degenerate, s.duplicates, s.sheets, s.unused_vertices);
    std::fprintf(stderr, "  oriented    %zu triangles turned, %zu closed part%s inside out%s\n", s.reoriented,
                 s.inside_out, s.inside_out == 1 ? "" : "s", line.pipeline.flip ? ", all flipped (--flip)" : "");
    if (s.simplified_from)
        std::fprintf(stderr, "  simplified  %zu -> %zu triangles\n", s.simplified_from, s.simplified_to);
    std::fprintf(stderr, "  folds       %zu before, %zu after", s.folds_before, s.folds_after);
    if (s.folds_repaired) std::fprintf(stderr, " (%zu repaired)", s.folds_repaired);
    std::fprintf(stderr, "\n  creases     %zu vertices split at %g degrees\n", s.crease_splits, line.pipeline.crease_deg);
    std::fprintf(stderr, "  written     %zu vertices, %zu triangles, scale %.6g\n", s.output_vertices,
                 s.output_triangles, s.scale);
    std::fprintf(stderr, "  time        %.2f s\n", s.seconds);
}

// --unless-strict: the PLG file given is the viewer's own, and nothing was written.
constexpr int EXIT_STRICT_PLG = 3;

int fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, file.c_str(), why.c_str());
    return 1;
}

}  // namespace

// The actions written here check an option's text and store the value in line, some by way of a
// local double that is range-checked before it is narrowed. They return an empty string to accept
// the text, otherwise the refusal.
CommandLine parse_command_line(int argc, char** argv) {
    CommandLine line;
    // A number from `low` to `high` into `target`, else `refusal`.
    auto number = [](double low, double high, double& target, std::string refusal) -> OptionAction {
        // target is held by reference, so what it names must outlive the parse; line does, being
        // declared before the table.
        return [low, high, &target, refusal](const std::string& text) {
            return parse_double(text.c_str(), low, high, target) ? std::string() : refusal;
        };
    };
    double max_triangles = 0, memory_mb = 0;
    const OptionTable command = {
        PROGRAM,
        std::string("usage: ") + PROGRAM + " IN OUT.plg [options]\n" +
            "Writes a PLG file that glintorb shows well from a model in any common format: OBJ, STL, PLY,\n"
            "glTF 2 (.gltf, .glb), 3DS, OFF, Collada, FBX and the others assimp reads, and old PLG files.\n"
            "Options:\n",
        {
            {{"--crease"}, "DEG",
             "keep edges whose faces meet at more than DEG degrees sharp\n(default " CREASE_DEFAULT_TEXT
             "; 180: smooth everywhere)",
             number(0, 180, line.pipeline.crease_deg, "--crease needs an angle from 0 to 180 degrees")},
            {{"--max-triangles"}, "N",
             "simplify to at most N triangles (default and largest 15000;\nvertices stay within 15000)",
             [&](const std::string& text) {
                 // The text is read as a double, so a fraction has to be refused separately:
                 // 1000.5 differs from its floor, 1000. Both tests together make the cast to
                 // uint32_t exact.
                 if (!parse_double(text.c_str(), 4, MAXPOLYS, max_triangles) ||
                     max_triangles != std::floor(max_triangles)) {
                     return "--max-triangles needs a whole number from 4 to " + std::to_string(MAXPOLYS);
                 }
                 line.pipeline.max_triangles = uint32_t(max_triangles);
                 return std::string();
             }},
            {{"--up"}, "AXIS",
             "the model's up axis, x, y, z, -x, -y or -z (default: z for STL,\n3MF and AMF, an FBX file's own "
             "setting, else y)",
             [&](const std::string& text) {
                 static const std::pair<const char*, UpAxis> AXES[] = {
                     {"x", UpAxis::PlusX},  {"+x", UpAxis::PlusX}, {"-x", UpAxis::MinusX},
                     {"y", UpAxis::PlusY},  {"+y", UpAxis::PlusY}, {"-y", UpAxis::MinusY},
                     {"z", UpAxis::PlusZ},  {"+z", UpAxis::PlusZ}, {"-z", UpAxis::MinusZ}};
                 std::string v = text;
                 std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                 for (const auto& [name, axis] : AXES) {
                     if (v == name) {
                         line.pipeline.up = axis;
                         return std::string();
                     }
                 }
                 return std::string("--up needs one of x, y, z, -x, -y, -z");
             }},
            {{"--flip"}, "", "turn every triangle round, for a model that still shows its inside",
             option_set(line.pipeline.flip)},
            {{"--timeout"}, "SEC", "stop the import after SEC seconds (default 60)",
             number(0.1, 86400, line.limits.seconds, "--timeout needs a number of seconds from 0.1 to 86400")},
            {{"--memory"}, "MB", "stop the import when it needs more than MB megabytes (default 4096)",
             [&](const std::string& text) {
                 if (!parse_double(text.c_str(), 64, 1 << 20, memory_mb)) {
                     return std::string("--memory needs a number of megabytes from 64 to 1048576");
                 }
                 // A fraction is cut off here, so 512.9 becomes 512.
                 line.limits.memory_mb = uint64_t(memory_mb);
                 return std::string();
             }},
            {{"--quiet"}, "", "print nothing but errors", option_set(line.quiet)},
            {{"--unless-strict"}, "",
             "for a PLG file that glintorb reads as it is, write nothing and end\nwith status 3; for an old one, "
             "name its old dialects on standard\noutput (the front ends' hand-off of PLG files)",
             option_set(line.pipeline.keep_strict_plg)},
        },
        ""};
    std::vector<std::string> files = command.parse(argc, argv);
    // The indexing below needs two names, so it relies on usage_error not returning.
    if (files.size() != 2) {
        command.usage_error(files.size() < 2 ? "needs an input model and an output PLG file" : "too many file names");
    }
    line.in = files[0];
    line.out = files[1];
    return line;
}

// Fills text and stats, or sets error and returns false. The cheap checks on the path come first,
// in the calling process; what parses the file's contents is wrapped in work and handed to
// sandboxed_import. Success need not bring a PLG text: with keep_strict_plg and a strict PLG file
// none is produced, so the caller must look at plg_strict before writing.
bool import_model(const std::string& path, const ImportLimits& limits, const PipelineOptions& options,
                  std::string& text, ImportStats& stats, std::string& error, const ProgressFn& progress) {
    struct stat st;
    // The test stops at the first failing call, so errno belongs to that one when the message is
    // made.
    if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK) != 0) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    // stat follows links, so a link to a regular file passes, while folders, pipes and devices
    // stop here before a reader could block on them.
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        return false;
    }
    // The reader, by the file's kind. Both run in the child: assimp is not hardened against
    // hostile files, and our own old-PLG reader's ear cutting takes time that grows with the
    // square of a polygon's corners, so a hostile file could keep it busy for minutes.
    std::function<bool(Mesh&, ImportStats&, UpAxis&, std::string&)> read;
    if (ends_with_plg(path)) {
        // Judged by the size from stat, before the reader below pulls the whole file into memory.
        if (size_t(st.st_size) > MAX_PLG_BYTES) {
            error = "too large for a PLG file";
            return false;
        }
        read = [&path](Mesh& m, ImportStats& s, UpAxis& up, std::string& e) {
            up = UpAxis::PlusY;
            std::ifstream file(path, std::ios::binary);
            std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // A stream that failed to open has its fail bit set and is not at its end, so it is
            // caught here and not taken for an empty model.
            if (!file.good() && !file.eof()) {
                e = "cannot read it";
                return false;
            }
            OldPlgDialect dialect;
            if (!read_old_plg(contents, m, s, e, &dialect)) return false;
            // Copied into stats because those travel back from the child, while the dialect object
            // ends with this call; import_command decides by them.
            s.plg_strict = dialect.strict();
            s.old_plg_dialect = dialect.describe();
            return true;
        };
    } else if (assimp_knows_extension(path)) {
        read = [&path](Mesh& m, ImportStats& s, UpAxis& up, std::string& e) { return assimp_read(path, m, s, up, e); };
    } else {
        error = "unknown model format (no reader for this file name's extension)";
        return false;
    }
    // The pipeline after the reading runs in the child too, under the same limits: welding,
    // simplification and creases take time and memory that grow with the model.
    auto work = [&](std::string& t, ImportStats& s, std::string& e, const ProgressFn& p) {
        Mesh mesh;
        // A copy, because the reader fills in guessed_up and the caller's options are const.
        PipelineOptions pipeline = options;
        if (!read(mesh, s, pipeline.guessed_up, e)) return false;
        if (pipeline.keep_strict_plg && s.plg_strict) return true;   // the file as it is will do
        return import_mesh(std::move(mesh), path, pipeline, simplify, t, s, e, p);
    };
    return sandboxed_import(work, limits, text, stats, error, progress);
}

int import_command(int argc, char** argv) {
    static_assert(DEFAULT_CREASE_DEG == 60.0, "CREASE_DEFAULT_TEXT names the default crease angle");
    CommandLine line = parse_command_line(argc, argv);
    std::string error;
    // Started before the import, so the reported seconds cover reading, pipeline and writing.
    auto start = std::chrono::steady_clock::now();
    Progress progress(!line.quiet);
    ImportStats stats;
    std::string text;
    if (!import_model(line.in, line.limits, line.pipeline, text, stats, error,
                      [&](const char* step, double done) { progress.show(step, done); })) {
        progress.done();
        return fail(line.in, error);
    }
    // Must stand before the write: for a strict file work returned early without making a text, so
    // there is nothing to put in the output.
    if (line.pipeline.keep_strict_plg && stats.plg_strict) {
        progress.done();
        return EXIT_STRICT_PLG;
    }
    if (line.pipeline.keep_strict_plg && !stats.old_plg_dialect.empty()) {
        std::printf("%s\n", stats.old_plg_dialect.c_str());
    }
    if (!write_whole_file(line.out, text.data(), text.size(), &error)) {
        progress.done();
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());   // the error names the file
        return 1;
    }
    // The bar is cleared before the report, which would otherwise start on the bar's line.
    progress.done();
    stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!line.quiet) report(line, stats);
    return 0;
}
