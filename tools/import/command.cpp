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
#include <sstream>

#include "frontends/common/options.h"
#include "frontends/common/output_file.h"
#include "frontends/common/program_args.h"
#include "tools/import/oldplg.h"
#include "tools/import/simplify.h"

namespace {

constexpr char PROGRAM[] = "glintorb-import";
// The help's text of DEFAULT_CREASE_DEG (change them together).
#define CREASE_DEFAULT_TEXT "60"
constexpr size_t MAX_PLG_BYTES = size_t(1) << 30;

// Every option, once: the parser looks each up here and --help (and through --help the
// manual's test) prints it.
const std::vector<OptionDoc> OPTIONS = {
    {"--crease", "DEG",
     "keep edges whose faces meet at more than DEG degrees sharp\n(default " CREASE_DEFAULT_TEXT
     "; 180: smooth everywhere)"},
    {"--max-triangles", "N", "simplify to at most N triangles (default and largest 15000;\nvertices stay within 15000)"},
    {"--up", "AXIS",
     "the model's up axis, x, y, z, -x, -y or -z (default: z for STL,\n3MF and AMF, an FBX file's own setting, else y)"},
    {"--flip", "", "turn every triangle round, for a model that still shows its inside"},
    {"--timeout", "SEC", "stop the reader after SEC seconds (default 60)"},
    {"--memory", "MB", "stop the reader when it needs more than MB megabytes (default 4096)"},
    {"--quiet", "", "print nothing but errors"},
    {"--help", "", "show this text"},
    {"--version", "", "print the version"},
};

bool parse_double(const char* text, double lo, double hi, double& value) {
    char* end = nullptr;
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
    explicit Progress(bool enabled) : enabled_(enabled && isatty(2)), start_(std::chrono::steady_clock::now()) {}
    ~Progress() { done(); }
    void show(const char* step, double fraction) {
        if (!enabled_) return;
        if (std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500)) return;
        constexpr int WIDTH = 30;
        int filled = std::clamp(int(fraction * WIDTH), 0, WIDTH);
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%% %-12s", filled, "##############################", WIDTH - filled,
                     "..............................", int(fraction * 100), step);
        std::fflush(stderr);
        drawn_ = true;
    }
    void done() {
        if (drawn_) std::fprintf(stderr, "\r%60s\r", "");
        drawn_ = false;
    }

private:
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
};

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

int fail(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", PROGRAM, file.c_str(), why.c_str());
    return 1;
}

}  // namespace

std::string help_text() {
    std::ostringstream out;
    out << "usage: " << PROGRAM << " IN OUT.plg [options]\n"
        << "Writes a PLG file that glintorb shows well from a model in any common format: OBJ, STL, PLY,\n"
        << "glTF 2 (.gltf, .glb), 3DS, OFF, Collada, FBX and the others assimp reads, and old PLG files.\n"
        << "Options:\n";
    return out.str() + options_text(OPTIONS);
}

bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error) {
    std::vector<std::string> files;
    for (int i = 0; i < argc; i++) {
        std::string arg = argv[i];
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            if (arg == "--") {
                for (i++; i < argc; i++) files.push_back(argv[i]);
                break;
            }
            files.push_back(arg);
            continue;
        }
        std::string value;
        bool has_value = false;
        size_t eq = arg.find('=');
        if (eq != std::string::npos) value = arg.substr(eq + 1), arg.resize(eq), has_value = true;
        const OptionDoc* doc = options_find(OPTIONS, arg);
        if (!doc) {
            error = "unknown option " + arg;
            return false;
        }
        const bool takes_value = *doc->value != '\0';
        if (takes_value && !has_value) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
        } else if (!takes_value && has_value) {
            error = arg + " takes no value";
            return false;
        }
        double number = 0;
        if (arg == "--crease") {
            if (!parse_double(value.c_str(), 0, 180, number)) {
                error = "--crease needs an angle from 0 to 180 degrees";
                return false;
            }
            line.pipeline.crease_deg = number;
        } else if (arg == "--max-triangles") {
            if (!parse_double(value.c_str(), 4, MAXPOLYS, number) || number != std::floor(number)) {
                error = "--max-triangles needs a whole number from 4 to " + std::to_string(MAXPOLYS);
                return false;
            }
            line.pipeline.max_triangles = uint32_t(number);
        } else if (arg == "--up") {
            static const std::pair<const char*, UpAxis> AXES[] = {
                {"x", UpAxis::PlusX}, {"+x", UpAxis::PlusX}, {"-x", UpAxis::MinusX}, {"y", UpAxis::PlusY},
                {"+y", UpAxis::PlusY}, {"-y", UpAxis::MinusY}, {"z", UpAxis::PlusZ}, {"+z", UpAxis::PlusZ},
                {"-z", UpAxis::MinusZ}};
            std::string v = value;
            std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            line.pipeline.up = UpAxis::Guess;
            for (const auto& [name, axis] : AXES)
                if (v == name) line.pipeline.up = axis;
            if (line.pipeline.up == UpAxis::Guess) {
                error = "--up needs one of x, y, z, -x, -y, -z";
                return false;
            }
        } else if (arg == "--flip") {
            line.pipeline.flip = true;
        } else if (arg == "--timeout") {
            if (!parse_double(value.c_str(), 0.1, 86400, number)) {
                error = "--timeout needs a number of seconds from 0.1 to 86400";
                return false;
            }
            line.limits.seconds = number;
        } else if (arg == "--memory") {
            if (!parse_double(value.c_str(), 64, 1 << 20, number)) {
                error = "--memory needs a number of megabytes from 64 to 1048576";
                return false;
            }
            line.limits.memory_mb = uint64_t(number);
        } else if (arg == "--quiet") {
            line.quiet = true;
        } else if (arg == "--help") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        }
    }
    if (line.help || line.version) return true;
    if (files.size() != 2) {
        error = files.size() < 2 ? "needs an input model and an output PLG file" : "too many file names";
        return false;
    }
    line.in = files[0];
    line.out = files[1];
    return true;
}

bool read_model(const std::string& path, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || access(path.c_str(), R_OK) != 0) {
        error = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        return false;
    }
    // Both readers run in the child: assimp is not hardened against hostile files, and our
    // own old-PLG reader's ear cutting takes time that grows with the square of a polygon's
    // corners, so a hostile file could keep it busy for minutes.
    if (ends_with_plg(path)) {
        if (size_t(st.st_size) > MAX_PLG_BYTES) {
            error = "too large for a PLG file";
            return false;
        }
        auto read = [&path](Mesh& m, ImportStats& s, UpAxis& up, std::string& e) {
            up = UpAxis::PlusY;
            std::ifstream file(path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (!file.good() && !file.eof()) {
                e = "cannot read it";
                return false;
            }
            return read_old_plg(text, m, s, e);
        };
        return sandboxed_read(read, limits, mesh, stats, guessed_up, error, waiting);
    }
    if (!assimp_knows_extension(path)) {
        error = "unknown model format (no reader for this file name's extension)";
        return false;
    }
    auto read = [&path](Mesh& m, ImportStats& s, UpAxis& up, std::string& e) { return assimp_read(path, m, s, up, e); };
    return sandboxed_read(read, limits, mesh, stats, guessed_up, error, waiting);
}

int import_command(int argc, char** argv) {
    static_assert(DEFAULT_CREASE_DEG == 60.0, "CREASE_DEFAULT_TEXT names the default crease angle");
    CommandLine line;
    std::string error;
    if (!parse_command_line(argc - 1, argv + 1, line, error)) {
        std::fprintf(stderr, "%s: %s\n%s", PROGRAM, error.c_str(), help_text().c_str());
        return 2;
    }
    if (line.help) {
        std::fputs(help_text().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        print_version(PROGRAM);
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    Progress progress(!line.quiet);
    double reading = 0;
    Mesh mesh;
    ImportStats stats;
    if (!read_model(line.in, line.limits, mesh, stats, line.pipeline.guessed_up, error,
                    [&] { progress.show("reading", reading = reading + (0.3 - reading) * 0.05); })) {
        progress.done();
        return fail(line.in, error);
    }
    std::string text;
    if (!import_mesh(std::move(mesh), line.in, line.pipeline, simplify, text, stats, error,
                     [&](const char* step, double done) { progress.show(step, done); })) {
        progress.done();
        return fail(line.in, error);
    }
    if (!write_whole_file(line.out, text.data(), text.size(), &error)) {
        progress.done();
        std::fprintf(stderr, "%s: %s\n", PROGRAM, error.c_str());   // the error names the file
        return 1;
    }
    progress.done();
    stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!line.quiet) report(line, stats);
    return 0;
}
