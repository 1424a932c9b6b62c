// glintorb-fonttable: writes the console font's glyph table (frontends/common/font_table.h)
// for front ends that cannot read PSF files themselves; the web page's build packs it.
//
//   glintorb-fonttable OUT [FONT.psf[.gz]]      (default: the console font of console-setup)
#include <cstdio>
#include <string>

#include "frontends/common/font_table.h"
#include "frontends/common/options.h"
#include "frontends/common/output_file.h"
#include "frontends/common/psf_font.h"

namespace {

const OptionTable COMMAND = {
    "glintorb-fonttable",
    "usage: glintorb-fonttable OUT [FONT.psf[.gz]]\n"
    "Writes the glyph table of FONT (default: the console font of console-setup) to OUT, for\n"
    "front ends that cannot read PSF files themselves; the web page's build packs it.\n"
    "Options:\n",
    {},
    "Exit status: 0 written, 1 failed, 2 bad usage.\n"};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files = COMMAND.parse(argc, argv);
    if (files.empty() || files.size() > 2) COMMAND.usage_error("give the table to write and at most one font");
    const std::string& out_path = files[0];
    std::string font_path = files.size() == 2 ? files[1] : PSF_CONSOLE_FONT;
    static ConsoleFont font;
    std::string error;
    if (!psf_font_load(font_path, font, &error)) {
        return COMMAND.failed(error);
    }
    std::vector<uint8_t> table = font_table_bytes(font);
    if (!write_whole_file(out_path, table.data(), table.size(), &error)) return COMMAND.failed(error);
    return 0;
}
