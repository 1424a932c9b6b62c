// The import's fuzz targets replayed through the normal build: their seeds
// (tests/fixtures/fuzz/<target>/) and every finding kept as a regression
// (tests/fixtures/fuzz/crashes/<target>/). A broken check aborts with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/import_mesh_target.h"
#include "fuzz/import_plg_target.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Replays stored inputs through the fuzz entry points in TARGETS, one parameterised test for each.
// A target's name selects its two folders and becomes the test's name, so it must match the
// folders on disk and keep to letters, digits and underscores.
struct Target {
    const char* name;
    void (*run)(const uint8_t*, size_t);
};

// A case as gtest prints it in a failure: its name.
void PrintTo(const Target& c, std::ostream* os) { *os << c.name; }

class ImportFuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(ImportFuzzReplay, EveryKeptInput) {
    const fs::path base = fs::path(GLINTORB_SOURCE_DIR) / "tests" / "fixtures" / "fuzz";
    std::vector<fs::path> files;
    // A folder that does not exist is skipped, so a target with no kept crashes still runs its
    // seeds.
    for (const fs::path& folder : {base / GetParam().name, base / "crashes" / GetParam().name})
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory order is unspecified; sorting gives the same order on every run, with the crashes
    // folder ahead of the seeds.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = read_file(file.string());
        GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

const Target TARGETS[] = {{"import_plg", fuzz_import_plg}, {"import_mesh", fuzz_import_mesh}};

INSTANTIATE_TEST_SUITE_P(Targets, ImportFuzzReplay, ::testing::ValuesIn(TARGETS),
                         CaseName());

}  // namespace
