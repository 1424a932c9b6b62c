// glintorb-import-bench: the import of a 250 000-triangle model on one core, simplification
// included: the pipeline alone on a mesh in memory, and whole files (binary STL, OBJ) imported
// as glintorb-import does, read and simplified into PLG text in the limited child.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/benchmark_options.h"
#include "frontends/common/output_file.h"
#include "import/models.h"
#include "tools/import/command.h"
#include "tools/import/simplify.h"

namespace {

// A bumpy sphere of 250 000 triangles: 251 rings of 500 segments.
const Mesh& model() {
    static const Mesh m = make_sphere(251, 500, 0.08);
    return m;
}

// The pipeline alone; argument 1: with fold prevention (the import's way), 0: plain
// simplification, to show what prevention costs and what it saves (folds_after).
void BM_Pipeline(benchmark::State& state) {
    const Mesh& m = model();
    PipelineOptions options;
    options.prevent_folds = state.range(0) != 0;
    for (auto _ : state) {
        IntMesh out;
        ImportStats stats;
        std::string error;
        if (!run_pipeline(m, options, simplify, out, stats, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.triangles.data());
        state.counters["folds_after"] = double(stats.folds_after);
    }
    state.counters["input_triangles"] = double(m.triangle_count());
}
BENCHMARK(BM_Pipeline)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The model written once into a temporary file of the given kind.
std::string model_file(const std::string& extension) {
    std::string path = temporary_folder() + "/glintorb-import-bench-" + std::to_string(getpid()) + "." + extension;
    const std::string contents = extension == "stl" ? stl_binary(model()) : obj_text(model());
    std::string error;
    if (!write_whole_file(path, contents.data(), contents.size(), &error)) std::fprintf(stderr, "%s\n", error.c_str());
    return path;
}

void import_file(benchmark::State& state, const std::string& extension) {
    const std::string path = model_file(extension);
    for (auto _ : state) {
        ImportStats stats;
        std::string text, error;
        if (!import_model(path, ImportLimits{}, PipelineOptions{}, text, stats, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    std::remove(path.c_str());
}

void BM_ImportStl(benchmark::State& state) { import_file(state, "stl"); }
void BM_ImportObj(benchmark::State& state) { import_file(state, "obj"); }
BENCHMARK(BM_ImportStl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportObj)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark_options({"glintorb-import-bench",
                       "usage: glintorb-import-bench [--benchmark_...]\n"
                       "The import of a 250 000-triangle model on one core, simplification included.\n"
                       "Google Benchmark's own options (--benchmark_filter=REGEX, ...) are passed on to it.\n"
                       "Options:\n",
                       {},
                       ""},
                      argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
