// glintorb-import's work on a file in a child process under limits on memory and time: the
// reading (assimp, or the old-PLG reader) and the whole pipeline after it (welding,
// simplification, creases, the PLG text). A crash, a runaway or a memory blow-up there costs
// only the child; the parent gets the PLG text and the counts, or a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/import/mesh.h"
#include "tools/import/pipeline.h"

struct ImportLimits {
    uint64_t memory_mb = 4096;   // the child's address space
    double seconds = 60;         // the child's processor time and wall-clock time
};

// The work as the child runs it: reads the file and runs the pipeline into the PLG `text` and
// `stats`, calling `progress` between the pipeline's steps; false with a message on failure.
using ChildImport =
    std::function<bool(std::string& text, ImportStats& stats, std::string& error, const ProgressFn& progress)>;

// `work` in a child process under `limits`. `progress` is called here, in this process: with
// the child's steps as they come, and while the child is still reading (which tells no
// progress of its own) with "reading" and a share that creeps towards 0.3. Failures of the
// child (a signal, the limits, a broken reply) come back as messages.
bool sandboxed_import(const ChildImport& work, const ImportLimits& limits, std::string& text, ImportStats& stats,
                      std::string& error, const ProgressFn& progress = {});

// Whether the child's memory limit is in force (not under AddressSanitizer, which reserves
// more address space than any limit allows).
bool sandbox_limits_memory();
