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
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name; false with a message on a usage error.
bool parse_command_line(int argc, char** argv, CommandLine& line, std::string& error);

// The --help text: the usage, then one line per option ("  --crease DEG  ...").
std::string help_text();

// Writes `text` to `path` through a temporary file beside it and a rename, so that `path` is
// either the whole new file or untouched. Refuses a `path` that exists and is not a regular
// file; follows a link to one. False with a message on failure.
bool write_file_atomically(const std::string& path, const std::string& text, std::string& error);

// Reads any model file into a mesh in the sandbox (old PLG by extension, else assimp).
bool read_model(const std::string& path, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting = {});

// The whole command: 0 on success, 1 on a failed import, 2 on a usage error.
int import_command(int argc, char** argv);
