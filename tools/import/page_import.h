// What the web page does with a model file a person picks or drops. A PLG file: the program
// reads it as it is when it is its own PLG (the old-PLG reader finds nothing of the old
// dialects in it), and also when the reader cannot read it either: then the program says what
// is wrong with it, as it does for any file that is not a model. A file in an old dialect, or
// a model in another format (read by the page's own reader into a Mesh), is converted as
// glintorb-import converts it. Without a simplifier a model beyond the program's limits is
// refused with a message that points to glintorb-import.
#pragma once

#include <string>

#include "tools/import/mesh.h"
#include "tools/import/pipeline.h"

enum class PageImport { AsItIs, Converted, Refused };

struct PageImportResult {
    PageImport what = PageImport::AsItIs;
    std::string text;      // Converted: the PLG file the program runs on
    std::string message;   // Converted: what was converted and how; Refused: why, and what to do
};

// `file` is the picked PLG file's contents, `name` its name (the written object is named after it).
PageImportResult page_import(const std::string& file, const std::string& name, Simplifier simplifier);

// A model read from the file called `name` in the format called `format`; `guessed_up` is the
// up axis its reader guessed (up_of_extension where it knows no better).
PageImportResult page_import_mesh(Mesh mesh, const std::string& name, const std::string& format, UpAxis guessed_up,
                                  Simplifier simplifier);
