// Reading a model file into a Mesh through assimp (old PLG files have a reader of their own,
// oldplg.h). glintorb-import reads only in its limited child process (sandbox.h).
#pragma once

#include <cstddef>
#include <string>

#include "tools/import/mesh.h"

// More than this many triangles is refused before it is held in memory (instancing can
// multiply a small file's triangles without bound). The web page's reader keeps it too.
inline constexpr size_t MAX_READ_TRIANGLES = 20'000'000;

// Reads `path` with assimp in this process: the node hierarchy flattened with its transforms
// (each instance of a mesh appears), points and lines dropped. Fills stats.format, objects,
// dropped_primitives, and `guessed_up` from the format. False with a message on failure.
bool assimp_read(const std::string& path, Mesh& mesh, ImportStats& stats, UpAxis& guessed_up,
                 std::string& error);

// Whether assimp has a reader for the file name's extension.
bool assimp_knows_extension(const std::string& path);
