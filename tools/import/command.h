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

// Reads any model file into a mesh in the sandbox (old PLG by extension, else assimp).
bool read_model(const std::string& path, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting = {});

// The whole command: 0 on success, 1 on a failed import, 2 on a usage error.
int import_command(int argc, char** argv);
