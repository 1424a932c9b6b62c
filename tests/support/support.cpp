// Test support: the programs run as child processes (the tools' own runner), scratch folders.
#include "support/support.h"

#include "envmapfile/envmapfile.h"
#include "frontends/common/child.h"

#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// Backs the tests with child processes, scratch folders and readers for the files the programs
// leave behind. The headless runners both end in run_program, which hands arguments, input, folder
// and time limit to child_run and moves the captured output into a RunResult. A ScratchDir owns a
// folder for as long as the object lives, so a program's files must be read back before it goes.
// The readers report an unreadable file through an empty or not-ok result, while a folder that
// cannot be created throws.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& dir, int timeout_s) {
    // The tests write into pipes of their own as well (a model fed through a FIFO): a reader
    // that goes away must not end the test runner.
    signal(SIGPIPE, SIG_IGN);
    ChildOptions options;
    options.input = input;
    options.dir = dir;
    options.limits.timeout_ms = timeout_s * 1000;
    ChildResult child = child_run(program, args, options);
    RunResult result;
    result.status = child.status;
    result.out = std::move(child.out);
    result.err = std::move(child.err);
    return result;
}

RunResult run_headless(const std::vector<std::string>& args, const std::string& input,
                       const std::string& dir, int timeout_s) {
    return run_program(GLINTORB_HEADLESS, args, input, dir, timeout_s);
}

RunResult run_lone_headless(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input,
                            int timeout_s) {
    std::filesystem::create_directories(dir.file("bin"));
    std::error_code ignored;
    // The first call in a folder makes the copy; later calls find it there and skip it, so one
    // ScratchDir can serve several runs.
    std::filesystem::copy_file(GLINTORB_HEADLESS, dir.file("bin/glintorb-headless"),
                               std::filesystem::copy_options::skip_existing, ignored);
    return run_program(dir.file("bin/glintorb-headless"), args, input, dir.path(), timeout_s);
}

// Tests may share a name, even when they run at the same time: mkdtemp replaces the six X
// characters with a unique ending and creates the folder. It edits the string in place, so pattern
// holds the real path afterwards.
ScratchDir::ScratchDir(const std::string& name) {
    fs::path base = fs::path(GLINTORB_BINARY_DIR) / "scratch";
    fs::create_directories(base);
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::write(const std::string& name, const std::string& contents) const {
    std::string path = file(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path reaches a program that reads it.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

void ScratchDir::add_default_envmap() const {
    fs::copy_file(default_envmap_path(), file("env.map"), fs::copy_options::overwrite_existing);
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::string data_path(const std::string& name) { return std::string(GLINTORB_SHARE_DIR) + "/" + name; }

std::string default_envmap_path() { return data_path("env.map"); }

std::vector<uint8_t> envmap_palette(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    // Static buffers are shared by all calls, so two threads must not be in this function at once.
    static unsigned char contents[ENVMAP_CONTENTS_MAX];
    static unsigned char map_bytes[ENVMAP_MAP_SIZE];
    char error[256];
    int size = envmap_read(file, path.c_str(), contents, error, sizeof error);
    std::fclose(file);
    if (size < 0) return {};
    std::vector<uint8_t> palette(768);
    envmap_unpack(contents, palette.data(), map_bytes);
    return palette;
}

RgbaImage read_rgba(const std::string& path) {
    RgbaImage out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    // The format must be set before the size is computed: PNG_IMAGE_SIZE follows it, giving four
    // bytes per pixel here.
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    out.width = int(image.width);
    out.height = int(image.height);
    return out;
}

// A gap is only remembered here and written before the next kept character, so none appears at
// either end: " 640 x 480 " becomes "640_x_480".
std::string case_name(const std::string& text) {
    std::string name;
    bool gap = false;
    for (char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += c;
        if (name.size() >= 60) break;
    }
    return name.empty() ? "case" : name;
}
