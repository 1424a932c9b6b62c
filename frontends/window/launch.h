// How the window front end finds what to show when a desktop starts it: the model named as a
// file manager names it (a path or a file: URI), the bundled default model and the share
// folder beside the executable, as an installation lays them out (bin/ and share/glintorb/).
#pragma once

#include <string>

// The file a model argument names: a path as it stands, or the path of a "file:" URI
// (file:///path or file://localhost/path, percent-decoded). Any other URI, a file URI of
// another host, a malformed percent escape or an encoded NUL is refused, saying why in *error.
bool launch_model_path(const std::string& argument, std::string& path, std::string* error);

// The name as the program will open it from another folder: ".plg" added to a name without
// any "." (the program's own rule, applied before the folders add dots of their own), then
// made absolute against `current_folder`.
std::string launch_absolute_model(const std::string& path, const std::string& current_folder);

// share/glintorb beside the folder of the executable `executable`, where the default env.map
// and the bundled models are; empty when it has no env.map.
std::string launch_share_folder(const std::string& executable);

// The bundled model opened when a desktop starts glintorb without one.
constexpr char LAUNCH_DEFAULT_MODEL[] = "knot.plg";
