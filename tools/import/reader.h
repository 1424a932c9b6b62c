// Reading a model file into a Mesh in a child process with limits on memory and time (a crash,
// a runaway or a memory blow-up there costs only the child): old PLG files with our own reader
// (oldplg.h), everything else through assimp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tools/import/mesh.h"

// More than this many triangles is refused before it is held in memory (instancing can
// multiply a small file's triangles without bound). The web page's reader keeps it too.
inline constexpr size_t MAX_READ_TRIANGLES = 20'000'000;

struct ReadLimits {
    uint64_t memory_mb = 4096;   // the child's address space
    double seconds = 60;         // the child's processor time and wall-clock time
};

// Reads `path` with assimp in this process: the node hierarchy flattened with its transforms
// (each instance of a mesh appears), points and lines dropped. Fills stats.format, objects,
// dropped_primitives, and `guessed_up` from the format. False with a message on failure.
bool assimp_read(const std::string& path, Mesh& mesh, ImportStats& stats, UpAxis& guessed_up,
                 std::string& error);

// A reader as the child runs it: fills the mesh (colour words included), stats.format, objects
// and dropped_primitives, and the guessed up axis; false with a message on failure.
using ChildReader = std::function<bool(Mesh& mesh, ImportStats& stats, UpAxis& guessed_up, std::string& error)>;

// `reader` in a child process under `limits`; `waiting` is called about ten times a second while
// the child works. Failures of the child (a signal, the limits, a broken reply) come back as
// messages.
bool sandboxed_read(const ChildReader& reader, const ReadLimits& limits, Mesh& mesh, ImportStats& stats,
                    UpAxis& guessed_up, std::string& error, const std::function<void()>& waiting = {});

// Whether the child's memory limit is in force (not under AddressSanitizer, which reserves
// more address space than any limit allows).
bool sandbox_limits_memory();

// Whether assimp has a reader for the file name's extension.
bool assimp_knows_extension(const std::string& path);
