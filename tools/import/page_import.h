// What the web page does with a PLG file a person picks or drops. The program reads the file
// as it is when it is its own PLG (the old-PLG reader finds nothing of the old dialects in
// it), and also when the reader cannot read it either: then the program says what is wrong
// with it, as it does for any file that is not a model. A file in an old dialect is converted
// as glintorb-import converts it, except that the page does not simplify: a model beyond the
// program's limits is refused with a message that points to glintorb-import.
#pragma once

#include <string>

enum class PageImport { AsItIs, Converted, Refused };

struct PageImportResult {
    PageImport what = PageImport::AsItIs;
    std::string text;      // Converted: the PLG file the program runs on
    std::string message;   // Converted: what was converted and how; Refused: why, and what to do
};

// `file` is the picked file's contents, `name` its name (the written object is named after it).
PageImportResult page_import(const std::string& file, const std::string& name);
