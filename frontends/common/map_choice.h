// The map a run draws with, as `--map FILE|NAME` chooses it on every front end and tool.
//
// The program reads its map from env.map in the folder it runs in and knows no other name, so
// a chosen map is put there: map_install writes the env.map that a private run folder holds.
// The value names, in this order:
// - a PNG or JPEG picture (by its name's ending or its first bytes), such as a matcap:
//   converted by glintorb-mkenv, run beside this program as a child under a time limit, so a
//   damaged picture costs only that child;
// - any other existing regular file: an env.map, read no further than the longest env.map
//   the reader takes (and one byte more, to tell a longer file), checked, then written; a
//   folder, a pipe or a device is refused unread;
// - otherwise one of the bundled looks, share/glintorb/maps/NAME.map (shared_files.h).
// Whatever it names, the env.map is checked with the program's own reader (a converted picture
// once written, a copied map before it is), so a map that the program would refuse is refused
// here, before the program starts.
#pragma once

#include <string>
#include <vector>

#include "frontends/common/map_folder.h"
#include "frontends/common/options.h"
#include "frontends/common/start.h"

// --map FILE|NAME, the tools' row: the map to draw with, into `chosen`.
Option map_option(std::string& chosen);

// The bundled looks installed beside the program, by name, sorted.
std::vector<std::string> map_look_names();

// Writes the env.map that `value` names at `target` (a new file, whole or not at all). On
// failure returns false with a one-line reason in *error, naming the value; `target` is not
// left behind.
bool map_install(const std::string& value, const std::string& target, std::string* error);

// Checks that `path` is an env.map the program reads (a regular file, read no further than
// the longest map): false with a one-line reason otherwise, naming the file as `name`.
bool map_check(const std::string& path, const std::string& name, std::string* error);

// The front ends' map hand-off (start.h): with --map, before the program starts, the map is
// installed as env.map in a private folder (removed when the process ends), the program's model
// argument is made absolute and the run moves into that folder. Without --map nothing changes.
class ChosenMap : public MapHandOff {
public:
    explicit ChosenMap(const char* program) : program_(program) {}
    Option option() override;
    // False, with "PROGRAM: --map: why" on standard error, when the map is refused.
    bool prepare(ProgramArguments& program) override;

private:
    const char* program_;
    std::string value_;
    bool given_ = false;
};

// The files the front end writes stay where the run started: map_output_path (map_folder.h).
