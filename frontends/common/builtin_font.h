// The text screen's font built into the programs that show it (the window and the web page):
// the glyph table of font_table.h, written at build time by glintorb-fonttable from the console
// font of console-setup and compiled in as bytes, so that no font file is needed where they
// run. The bytes are defined in the generated builtin_font_table.cpp (the library
// glintorb_builtin_font, cmake/builtin_font.cmake); a build that found no console font defines
// an empty table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontends/common/font_table.h"

extern const uint8_t BUILTIN_FONT_TABLE[];   // font_table.h's layout
extern const size_t BUILTIN_FONT_TABLE_SIZE;  // 0: this build has no built-in font

// The built-in font into `font`; false, with the reason in *error, in a build without one.
inline bool builtin_font(ConsoleFont& font, std::string* error) {
    if (BUILTIN_FONT_TABLE_SIZE == 0) {
        if (error) *error = "this build has no built-in font (no console font was found when it was built)";
        return false;
    }
    return font_table_parse(BUILTIN_FONT_TABLE, BUILTIN_FONT_TABLE_SIZE, font, error);
}
