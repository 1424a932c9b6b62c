// glintorb-fonttable: writes the console font's glyph table (frontends/common/font_table.h)
// for front ends that cannot read PSF files themselves; the web page's build packs it.
//
//   glintorb-fonttable OUT [FONT.psf[.gz]]      (default: the console font of console-setup)
#include <cstdio>
#include <string>

#include "frontends/common/font_table.h"
#include "frontends/common/output_file.h"
#include "frontends/common/psf_font.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: glintorb-fonttable OUT [FONT.psf[.gz]]\n", stderr);
        return 2;
    }
    std::string font_path = argc == 3 ? argv[2] : PSF_CONSOLE_FONT;
    static ConsoleFont font;
    std::string error;
    if (!psf_font_load(font_path, font, &error)) {
        std::fprintf(stderr, "glintorb-fonttable: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> table = font_table_bytes(font);
    if (!write_whole_file(argv[1], table.data(), table.size(), &error)) {
        std::fprintf(stderr, "glintorb-fonttable: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
