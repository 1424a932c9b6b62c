// The glintorb-import command: its options (one table, which also writes --help), the run
// from reading to the written file, and the report on standard error.
#pragma once

#include <string>

#include "tools/import/pipeline.h"
#include "tools/import/reader.h"

struct CommandLine {
    std::string in, out;
    PipelineOptions pipeline;
    ReadLimits limits;
    bool quiet = false;
};

// The command line from its table (frontends/common/options.h): --help, --version and a usage
// error end the process there.
CommandLine parse_command_line(int argc, char** argv);

// Reads any model file into a mesh in the sandbox (old PLG by extension, else assimp).
bool read_model(const std::string& path, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting = {});

// The whole command: 0 on success, 1 on a failed import, 2 on a usage error.
int import_command(int argc, char** argv);
