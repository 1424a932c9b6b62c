// Where a run reads env.map. The program reads it from the folder it runs in, so a model
// started from a folder without one runs in a folder that has one: the model's own, else the
// installation's share folder with the default map. The model's name is made absolute for the
// move; files the person names (screenshots, recordings) stay where they were started.
#pragma once

#include <string>

struct MapFolder {
    std::string folder;        // the folder to run in; empty: the current one
    std::string model;         // the model argument as the program opens it from `folder`
                               // (launch_absolute_model)
    std::string map;           // the env.map that will be read from there, when another's
    const char* whose = "";    // "beside the model" or "installed", when another's
};

// The choice for the program's first argument `model` (empty: none) given in folder `here`,
// with `share` the installation's share folder (shared_files.h): the current folder when it
// has env.map, else the model's folder when that has one, else `share` when that has one,
// else the current folder (the program then says what it misses).
MapFolder map_folder_for(const std::string& model, const std::string& here, const std::string& share);

// The run has moved from `start_folder` to read another folder's env.map (the one
// map_folder_for chose, or a chosen map's, map_choice.h): map_output_path names files against
// it from now on.
void map_output_moved_from(const std::string& start_folder);

// A file the front end writes (a screenshot, a recording), named as the person named it: the
// name as it stands, or against the folder the run started in when the run has moved and the
// name is relative.
std::string map_output_path(const std::string& name);
