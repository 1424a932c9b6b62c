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

// Writes `text` to `path` through a temporary file beside it and a rename, so that `path` is
// either the whole new file or untouched. Refuses a `path` that exists and is not a regular
// file; follows a link to one. False with a message on failure.
bool write_file_atomically(const std::string& path, const std::string& text, std::string& error);

// Reads any model file into a mesh in the sandbox (old PLG by extension, else assimp).
bool read_model(const std::string& path, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting = {});

// The whole command: 0 on success, 1 on a failed import, 2 on a usage error.
int import_command(int argc, char** argv);
