// How the window front end finds what to show when a desktop starts it: the model named as a
// file manager names it (a path or a file: URI) and the bundled default model of the
// installation's share folder.
#pragma once

#include <string>
#include <vector>


// The file a model argument names: a path as it stands, or the path of a "file:" URI
// (file:///path or file://localhost/path, percent-decoded). Any other URI, a file URI of
// another host, a malformed percent escape or an encoded NUL is refused, saying why in *error.
bool launch_model_path(const std::string& argument, std::string& path, std::string* error);

// The bundled model opened when a desktop starts glintorb without one.
constexpr char LAUNCH_DEFAULT_MODEL[] = "knot.plg";

// How a run starts: the program's arguments and what the window names.
struct LaunchPlan {
    std::vector<std::string> arguments;   // the program's arguments, the model first
    std::string title_model;              // the model as the title names it; empty: none
    std::string error;                    // not empty: the arguments are refused, and why
};

// The plan for `arguments`, with `share` the installation's share folder (shared_files.h),
// where the default env.map and the bundled models are (empty, or a folder without env.map:
// there is none):
// - a file: URI becomes its path (the title names its file), another URI is refused;
// - without a console (a terminal or a pipe on standard input), no model means the bundled
//   one of `share`.
// Which folder the run reads env.map from is the start's choice (frontends/common/map_folder.h).
LaunchPlan launch_plan(const std::vector<std::string>& arguments, bool console, const std::string& share);
