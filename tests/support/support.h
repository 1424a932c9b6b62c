// Shared test support: running glintorb-headless as a user would, scratch folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunResult {
    int status = -1;        // exit status, or 128 + signal number
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs `program` with `args` in folder `dir`, feeding `input` on standard input.
// Gives up (and kills it) after `timeout_s` seconds, reporting status -1.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& input, const std::string& dir, int timeout_s = 60);

// Runs glintorb-headless.
RunResult run_headless(const std::vector<std::string>& args, const std::string& input,
                       const std::string& dir, int timeout_s = 60);

class ScratchDir;
// Runs a copy of glintorb-headless in `dir`/bin, where no installed env.map is beside it to
// fall back on: a folder without env.map then meets the program's own refusal.
// Nor glintorb-import: a .plg file reaches the program as it is, whatever its dialect.
RunResult run_lone_headless(const ScratchDir& dir, const std::vector<std::string>& args, const std::string& input,
                            int timeout_s = 60);

// A fresh empty folder under the build tree, removed when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes a file into the folder and returns its path.
    std::string write(const std::string& name, const std::string& contents) const;
    // Copies the default env.map of the build into the folder.
    void add_default_envmap() const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);

// The bundled models and the default env.map, where the build put them (share/glintorb/).
std::string data_path(const std::string& name);
std::string default_envmap_path();

// The palette an env.map gives the program, as 6-bit DAC values (768); empty when the file
// cannot be read.
std::vector<uint8_t> envmap_palette(const std::string& path);

// An RGBA PNG read back (thumbnails), 8-bit red, green, blue, alpha per pixel.
struct RgbaImage {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
RgbaImage read_rgba(const std::string& path);

// ---- Names of parameterized cases -----------------------------------------------------------
// A case's name for gtest and ctest from readable text: letters and digits kept, every run of
// other characters one underscore, at most 60 characters; "case" for text with neither.
std::string case_name(const std::string& text);

// The name generator for case types with a `name` member (text or std::string):
//   INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::Values(...), CaseName());
struct CaseName {
    template <class Info>
    std::string operator()(const Info& info) const {
        return case_name(std::string(info.param.name));
    }
};
