// The import's simplification, the one part of its pipeline that needs meshoptimizer.
#pragma once

#include "tools/import/pipeline.h"

// Simplifies to at most `target` triangles with meshoptimizer. With fold prevention, folds the
// simplification made are undone (undo_folds). Returns false when the mesh cannot be brought
// down to `target`. A Simplifier for run_pipeline.
bool simplify(IntMesh& mesh, size_t target, bool prevent_folds, ImportStats& stats);
