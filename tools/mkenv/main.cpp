// glintorb-mkenv: writes env.map files (the default map, or one made from a picture) and
// turns them back into pictures.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/common/options.h"
#include "frontends/common/png_image.h"
#include "tools/mkenv/mkenv.h"

namespace {

// Parses the command line and carries out one of four jobs: writing the default map, a bundled
// look or a user's picture as an env.map file, or turning such a file back into a PNG; it can also
// list the looks. Parsing fills the file-level option variables, which main checks for conflicts
// before choosing a job. The three writing jobs differ only in where the picture comes from and
// meet in make_map, while decoding runs the other way through read_envmap. A failure's message
// goes through failed, whose result becomes the exit status.
constexpr char USAGE[] =
    "usage: glintorb-mkenv OUT.map\n"
    "       glintorb-mkenv [--] IMAGE OUT.map\n"
    "       glintorb-mkenv --look NAME OUT.map\n"
    "       glintorb-mkenv --list-looks\n"
    "       glintorb-mkenv --decode [--as-shown] ENV.map OUT.png\n"
    "       glintorb-mkenv --help\n";

constexpr char HELP[] =
    "\n"
    "Writes the environment map file that glintorb reads from its current folder (env.map):\n"
    "a palette of 256 colours and a 256 x 256 map, in blocks compressed with RDC.\n"
    "\n"
    "  OUT.map                 the default map: a polished chrome ball under a blue sky.\n"
    "  IMAGE OUT.map           a map made from a PNG or JPEG picture, such as a matcap: its\n"
    "                          centred square, resampled to 256 x 256 and reduced to 256\n"
    "                          colours. Put -- first if IMAGE begins with a dash.\n"
    "\n"
    "Orientation: glintorb's models have normals pointing into the solid, so the screen shows\n"
    "the map turned by 180 degrees about its centre. A picture is stored turned by 180 degrees,\n"
    "so that it appears on screen as drawn (a matcap's light from the upper left stays there).\n"
    "--decode writes the map as it is stored, turned by 180 degrees from the screen,\n"
    "unless --as-shown is given.\n"
    "\n";

constexpr char EXIT_STATUS[] = "\nExit status: 0 done, 1 failed, 2 bad usage.\n";

// Set while COMMAND parses, so they mean nothing before that call in main. They stand above
// COMMAND because its option entries refer to them.
bool decode_asked = false, as_shown = false, list_looks = false;
std::string look;

const OptionTable COMMAND = {
    "glintorb-mkenv",
    std::string(USAGE) + HELP + "Options:\n",
    {
        {{"--decode"}, "", "ENV.map OUT.png: the map of an env.map file as an indexed PNG, in its\n"
                           "colours as the screen shows them, as the map is stored",
         option_set(decode_asked)},
        {{"--as-shown"}, "", "with --decode: turned as a sphere shows it on screen", option_set(as_shown)},
        {{"--look"}, "NAME", "OUT.map: one of the bundled looks (--list-looks names them), each a\n"
                             "sphere lit and shaded by a formula of its own",
         option_text(look)},
        {{"--list-looks"}, "", "list the bundled looks, a name and a description a line", option_set(list_looks)},
    },
    EXIT_STATUS};

int failed(const std::string& why) { return COMMAND.failed(why); }

// Quantising comes first, so a picture that cannot be reduced fails before the output file is
// opened.
int make_map(const RgbImage& picture, const std::string& out) {
    std::string error;
    // Three bytes for each of 256 colours. quantise clears ENVMAP_PALETTE_SIZE bytes here, so the
    // array must hold at least that many.
    uint8_t rgb[768];
    std::vector<uint8_t> indices(size_t(MAP_SIDE) * MAP_SIDE);
    if (!quantise(picture, rgb, indices.data(), &error)) return failed(error);
    if (!write_envmap(out, rgb, indices.data(), &error)) return failed(error);
    return 0;
}

// The map turned by 180 degrees about texel (127, 127), as a sphere shows it; row and column
// 255, which no normal reaches, repeat row and column 0 of the stored map.
std::vector<uint8_t> turn_half(const std::vector<uint8_t>& stored) {
    std::vector<uint8_t> shown(stored.size());
    for (int row = 0; row < MAP_SIDE; row++) {
        for (int column = 0; column < MAP_SIDE; column++) {
            // With the centre at 127, row 0 reads stored row 254, row 127 reads itself and row 254
            // reads row 0. Row 255 would give -1, which max holds at 0. Stored row and column 255
            // are never read, so turning twice does not restore them.
            const int from_row = std::max(0, 2 * MAP_CENTRE - row);
            const int from_column = std::max(0, 2 * MAP_CENTRE - column);
            shown[size_t(row) * MAP_SIDE + size_t(column)] =
                stored[size_t(from_row) * MAP_SIDE + size_t(from_column)];
        }
    }
    return shown;
}

int decode(const std::string& in, const std::string& out, bool as_shown) {
    std::string error;
    uint8_t rgb[768];
    std::vector<uint8_t> indices(size_t(MAP_SIDE) * MAP_SIDE);
    if (!read_envmap(in, rgb, indices.data(), &error)) return failed(error);
    // Only the indices move; the palette stays as read.
    if (as_shown) indices = turn_half(indices);
    if (!png_write_indexed(out, MAP_SIDE, MAP_SIDE, indices.data(), rgb, &error)) return failed(error);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = COMMAND.parse(argc, argv);
    // The flags add up as 0 or 1 each: --decode with --look gold gives 2 and is refused. An empty
    // look name counts as no --look.
    if (decode_asked + list_looks + !look.empty() > 1) {
        COMMAND.usage_error("--decode, --look and --list-looks go one at a time");
    }
    // Only decode looks at this flag, so without the check it would be ignored silently in the
    // other jobs.
    if (as_shown && !decode_asked) COMMAND.usage_error("--as-shown goes with --decode");
    if (decode_asked) {
        // The indexing after this check, and after the similar ones below, relies on usage_error
        // not returning.
        if (args.size() != 2) COMMAND.usage_error("--decode takes an env.map file and a PNG file");
        return decode(args[0], args[1], as_shown);
    }
    if (list_looks) {
        if (!args.empty()) COMMAND.usage_error("--list-looks takes no arguments");
        // The loop's look hides the option string of the same name. Names are padded to 8 columns
        // so that the descriptions line up.
        for (const Look& look : looks()) std::printf("%-8s %s\n", look.name, look.description);
        return 0;
    }
    if (!look.empty()) {
        if (args.size() != 1) COMMAND.usage_error("--look takes a look's name and an output file");
        RgbImage picture;
        if (!look_picture(look, picture)) {
            std::string names;
            // The names come from the same table that look_picture searches, so the message
            // follows any look added there.
            for (const Look& known : looks()) names += std::string(names.empty() ? "" : ", ") + known.name;
            COMMAND.usage_error("no look is called " + look + " (the looks: " + names + ")");
        }
        return make_map(picture, args[0]);
    }
    // A lone argument is the output path, even when it names an existing picture.
    if (args.size() == 1) return make_map(default_picture(), args[0]);
    if (args.size() == 2) {
        RgbImage image;
        std::string error;
        // The format is told from the file's first bytes, so its extension does not matter.
        if (!load_image(args[0], image, &error)) return failed(error);
        return make_map(picture_from_image(image), args[1]);
    }
    // Reached with no arguments or with three or more, since one and two have returned above.
    COMMAND.usage_error(args.empty() ? "no output file given" : "too many arguments");
}
