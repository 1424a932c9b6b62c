// --map's value turned into the env.map a run folder holds (see map_choice.h).
#include "frontends/common/map_choice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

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

// A picture for mkenv: a PNG or JPEG by its ending, or by its first bytes whatever its name.
bool is_picture(const std::string& path) {
    const std::string ending = lower(fs::path(path).extension().string());
    if (ending == ".png" || ending == ".jpg" || ending == ".jpeg") return true;
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    if (in.gcount() >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return true;
    return in.gcount() >= 3 && std::memcmp(head, "\xff\xd8\xff", 3) == 0;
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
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

bool map_install(const std::string& value, const std::string& target, std::string* error) {
    std::error_code failure;
    std::string reason;
    bool ok = false;
    if (value.empty()) {
        reason = "--map takes an env.map, a PNG or JPEG picture, or a look's name";
    } else if (fs::is_regular_file(value, failure)) {
        if (is_picture(value)) {
            ok = convert_picture(value, target, &reason);
        } else {
            ok = fs::copy_file(value, target, failure);
            if (!ok) reason = "cannot copy " + value + ": " + failure.message();
        }
    } else if (fs::exists(value, failure)) {
        reason = value + ": not a file";
    } else {
        const fs::path look = fs::path(shared_folder()) / "maps" / (value + ".map");
        const bool plain_name = value.find('/') == std::string::npos && value != "." && value != "..";
        if (plain_name && fs::is_regular_file(look, failure)) {
            ok = fs::copy_file(look, target, failure);
            if (!ok) reason = "cannot copy " + look.string() + ": " + failure.message();
        } else {
            reason = "no file and no look is called " + value + " (" + looks_list() + ")";
        }
    }
    // The copy the program will read is the one checked, so nothing can change it in between.
    if (ok) {
        ok = map_check(target, value, &reason);
    }
    if (!ok) {
        fs::remove(target, failure);
        *error = reason;
    }
    return ok;
}
