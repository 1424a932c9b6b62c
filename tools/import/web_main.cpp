// The web page's import module (built with emscripten, run in a worker of the page): the
// page hands it a picked PLG file and gets back what page_import decided.
#include <cstddef>
#include <string>

#include "tools/import/page_import.h"

namespace {

PageImportResult last;

}  // namespace

extern "C" {

// Decides about the `size` bytes at `data`, the file called `name`: 0 the program reads them
// as they are, 1 converted (web_import_text), 2 refused (web_import_message says why).
int web_import(const char* data, size_t size, const char* name) {
    last = page_import(std::string(data, size), name);
    return last.what == PageImport::AsItIs ? 0 : last.what == PageImport::Converted ? 1 : 2;
}

const char* web_import_text() { return last.text.data(); }
size_t web_import_text_size() { return last.text.size(); }
const char* web_import_message() { return last.message.c_str(); }

}  // extern "C"
