// The fuzz targets' seed corpora and every input they ever failed on, replayed through the
// normal build (and, in CI, under the sanitizer build): tests/fixtures/fuzz/<target>/ holds
// the seeds, tests/fixtures/fuzz/crashes/<target>/ the findings kept as regressions. A
// broken check aborts the test program with the check's message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/envmap_target.h"
#include "fuzz/filler_target.h"
#include "fuzz/frame_target.h"
#include "fuzz/line_target.h"
#include "fuzz/plg_target.h"
#include "fuzz/rdc_roundtrip_target.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

struct Target {
    const char* name;
    void (*run)(const uint8_t*, size_t);
};

const Target TARGETS[] = {
    {"plg", fuzz_plg},
    {"envmap_read", fuzz_envmap_read},
    {"rdc_decompress", fuzz_rdc_decompress},
    {"rdc_roundtrip", fuzz_rdc_roundtrip},
    {"filler", fuzz_filler},
    {"line", fuzz_line},
    {"frame", fuzz_frame},
};

std::vector<fs::path> inputs_of(const std::string& target) {
    const fs::path base = fs::path(GLINTORB_SOURCE_DIR) / "tests" / "fixtures" / "fuzz";
    std::vector<fs::path> files;
    for (const fs::path& folder : {base / target, base / "crashes" / target}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A case as gtest prints it in a failure: its name.
void PrintTo(const Target& c, std::ostream* os) { *os << c.name; }

class FuzzReplay : public ::testing::TestWithParam<Target> {};

}  // namespace

TEST_P(FuzzReplay, EveryKeptInput) {
    const Target& target = GetParam();
    const std::vector<fs::path> files = inputs_of(target.name);
    ASSERT_FALSE(files.empty()) << "no seeds for " << target.name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = read_file(file.string());
        target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(TARGETS),
                         CaseName());
