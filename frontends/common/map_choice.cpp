// --map's value turned into the env.map a run folder holds (see map_choice.h).
#include "frontends/common/map_choice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "envmapfile/envmapfile.h"
#include "frontends/common/child.h"
#include "frontends/common/output_file.h"
#include "frontends/common/shared_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int MKENV_TIMEOUT_MS = 30000;   // a picture of the largest size mkenv takes converts in about a second

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The longest file the map reader takes up to its end: every block decodes to at least one of
// the at most ENVMAP_CONTENTS_MAX bytes, and the longest block for one byte is a compressed one
// of a control word and one literal (4 + 2 + 1 bytes); then the zero length that ends the file.
constexpr size_t MAP_FILE_MAX = size_t(ENVMAP_CONTENTS_MAX) * (4 + 2 + 1) + 4;

// A picture for mkenv by its name's ending.
bool has_picture_ending(const std::string& path) {
    const std::string ending = lower(fs::path(path).extension().string());
    return ending == ".png" || ending == ".jpg" || ending == ".jpeg";
}

// A PNG or JPEG by its first bytes.
bool has_picture_signature(const std::vector<unsigned char>& head) {
    if (head.size() >= 8 && std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return true;
    return head.size() >= 3 && std::memcmp(head.data(), "\xff\xd8\xff", 3) == 0;
}

// At most MAP_FILE_MAX + 1 bytes of the regular file `path` into `bytes`, so that a file too
// long for a map shows as one without more of it read. Anything else (a folder, a pipe, a
// device) is refused before a byte is read, and opening never waits for a pipe's writer.
bool read_map_file(const std::string& path, const std::string& name, std::vector<unsigned char>& bytes,
                   std::string* error) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + name + ": " + std::strerror(errno);
        return false;
    }
    struct stat status{};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        *error = name + ": not a file";
        return false;
    }
    bytes.resize(MAP_FILE_MAX + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read " + name + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    close(fd);
    bytes.resize(got);
    return true;
}

// Whether `bytes` are an env.map the program reads, by its own reader; the reason otherwise.
bool check_map_bytes(std::vector<unsigned char>& bytes, const std::string& name, std::string* error) {
    if (bytes.size() > MAP_FILE_MAX) {
        *error = name + ": longer than any env.map (over " + std::to_string(MAP_FILE_MAX) + " bytes)";
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fmemopen(bytes.data(), bytes.size(), "rb"), std::fclose);
    if (!file) {
        *error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    std::vector<unsigned char> contents(ENVMAP_CONTENTS_MAX);
    std::vector<char> message(name.size() + 200);   // room for the longest message with the name
    if (envmap_read(file.get(), name.c_str(), contents.data(), message.data(), message.size()) >= 0) return true;
    *error = message.data();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    // Some of the reader's messages name the file, the others get its name in front.
    if (error->find(name) == std::string::npos) *error = name + ": " + *error;
    return false;
}

// Writes `bytes` as the new file `target`, whole or not at all.
bool write_map(const std::vector<unsigned char>& bytes, const std::string& target, std::string* error) {
    OutputFile out;
    return out.open(target, error) && out.write(bytes.data(), bytes.size()) && out.commit(error);
}

// The last line of a child's error stream without the program's name in front.
std::string child_reason(const ChildResult& run) {
    std::string text = run.err;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t line = text.rfind('\n');
    if (line != std::string::npos) text.erase(0, line + 1);
    const std::string prefix = "glintorb-mkenv: ";
    if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    if (!text.empty()) return text;
    if (run.timed_out) return "the conversion took too long";
    return "the conversion failed (status " + std::to_string(run.status) + ")";
}

bool convert_picture(const std::string& picture, const std::string& target, std::string* error) {
    const std::string mkenv = sibling_program("glintorb-mkenv");
    std::error_code ignored;
    if (!fs::is_regular_file(mkenv, ignored)) {
        *error = picture + ": a picture as the map needs glintorb-mkenv, which is not installed beside this program";
        return false;
    }
    ChildOptions options;
    options.limits.timeout_ms = MKENV_TIMEOUT_MS;
    ChildResult run = child_run(mkenv, {"--", picture, target}, options);
    if (run.status == 0 && !run.timed_out) return true;
    *error = child_reason(run);
    return false;
}

std::string looks_list() {
    std::string names;
    for (const std::string& name : map_look_names()) names += (names.empty() ? "" : ", ") + name;
    return names.empty() ? "none are installed" : "the looks: " + names;
}

// The run's private map folder, once the run has moved; removed when the process ends,
// however the program ends it (it may call exit anywhere).
std::string map_folder;

void remove_map_folder() {
    if (map_folder.empty()) return;
    std::error_code ignored;
    fs::remove_all(map_folder, ignored);
}

}  // namespace

Option map_option(std::string& chosen) {
    return {{"--map"}, "FILE|NAME",
            "draw with this map: an env.map file, a PNG or JPEG picture (a\n"
            "matcap, converted by glintorb-mkenv) or a bundled look's name\n"
            "(chrome, studio, gold, clay, jade, pearl, toon, normal)",
            option_text(chosen)};
}

Option ChosenMap::option() {
    Option row = map_option(value_);
    OptionAction take = row.action;
    row.action = [this, take](const std::string& argument) {
        given_ = true;
        return take(argument);
    };
    return row;
}

bool ChosenMap::prepare(ProgramArguments& program) {
    if (!given_) return true;
    std::error_code failure;
    const std::string here = fs::current_path(failure).string();
    std::string pattern = (fs::path(temporary_folder()) / "glintorb-map-XXXXXX").string();
    if (failure || mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "%s: --map: cannot make a private folder in %s\n", program_, temporary_folder().c_str());
        return false;
    }
    map_folder = pattern;
    std::atexit(remove_map_folder);
    std::string error;
    if (!map_install(value_, (fs::path(map_folder) / "env.map").string(), &error)) {
        std::fprintf(stderr, "%s: --map: %s\n", program_, error.c_str());
        return false;
    }
    if (program.first() != nullptr) program.set_first(launch_absolute_model(program.first(), here));
    if (chdir(map_folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: --map: cannot change to %s: %s\n", program_, map_folder.c_str(), std::strerror(errno));
        return false;
    }
    map_output_moved_from(here);
    return true;
}

std::vector<std::string> map_look_names() {
    std::vector<std::string> names;
    std::error_code failure;
    const fs::path folder = fs::path(shared_folder()) / "maps";
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        if (it->path().extension() == ".map") names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool map_check(const std::string& path, const std::string& name, std::string* error) {
    std::vector<unsigned char> bytes;
    return read_map_file(path, name, bytes, error) && check_map_bytes(bytes, name, error);
}

// A picture goes to mkenv, which writes `target`; a map or a look is read at most as long as a
// map can be, checked, and only then written, so a refusal writes nothing.
bool map_install(const std::string& value, const std::string& target, std::string* error) {
    std::error_code failure;
    std::string reason;
    std::vector<unsigned char> bytes;
    bool ok = false;
    if (value.empty()) {
        reason = "--map takes an env.map, a PNG or JPEG picture, or a look's name";
    } else if (fs::is_regular_file(value, failure) && has_picture_ending(value)) {
        // The copy the program will read is the one checked, so nothing can change it in between.
        ok = convert_picture(value, target, &reason) && map_check(target, value, &reason);
    } else if (fs::exists(value, failure)) {
        // A picture of another name shows by its first bytes.
        ok = read_map_file(value, value, bytes, &reason);
        if (ok && has_picture_signature(bytes)) {
            ok = convert_picture(value, target, &reason) && map_check(target, value, &reason);
        } else if (ok) {
            ok = check_map_bytes(bytes, value, &reason) && write_map(bytes, target, &reason);
        }
    } else {
        const fs::path look = fs::path(shared_folder()) / "maps" / (value + ".map");
        const bool plain_name = value.find('/') == std::string::npos && value != "." && value != "..";
        if (plain_name && fs::is_regular_file(look, failure)) {
            ok = read_map_file(look.string(), look.string(), bytes, &reason) &&
                 check_map_bytes(bytes, look.string(), &reason) && write_map(bytes, target, &reason);
        } else {
            reason = "no file and no look is called " + value + " (" + looks_list() + ")";
        }
    }
    if (!ok) {
        fs::remove(target, failure);
        *error = reason;
    }
    return ok;
}
