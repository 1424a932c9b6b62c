// The glintorb-import command: its options (one table, which also writes --help), the run
// from reading to the written file, and the report on standard error.
#pragma once

#include <string>

#include "tools/import/pipeline.h"
#include "tools/import/sandbox.h"

struct CommandLine {
    std::string in, out;
    PipelineOptions pipeline;
    ImportLimits limits;
    bool quiet = false;
};

// The command line from its table (frontends/common/options.h): --help, --version and a usage
// error end the process there.
CommandLine parse_command_line(int argc, char** argv);

// Imports the model file at `path` into the PLG `text` (the old PLG reader by extension, else
// assimp; then the pipeline), all of it in the limited child (sandbox.h).
bool import_model(const std::string& path, const ImportLimits& limits, const PipelineOptions& options,
                  std::string& text, ImportStats& stats, std::string& error, const ProgressFn& progress = {});

// The whole command: 0 on success, 1 on a failed import, 2 on a usage error.
int import_command(int argc, char** argv);
