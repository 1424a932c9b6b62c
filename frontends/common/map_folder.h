// Where a run reads env.map. The program reads it from the folder it runs in, so a model
// started from a folder without one runs in a folder that has one: the model's own, else the
// installation's share folder with the default map. The model's name is made absolute for the
// move; files the person names (screenshots, recordings) stay where they were started.
#pragma once

#include <string>

struct MapFolder {
    std::string folder;        // the folder to run in; empty: the current one
    std::string model;         // the model argument as the program opens it from `folder`
    std::string map;           // the env.map that will be read from there, when another's
    const char* whose = "";    // "beside the model" or "installed", when another's
};

// The model's name as the program opens it, made absolute against `here`: ".plg" added to a
// name without any "." (the program's own rule, applied before the folders add dots of their
// own).
std::string map_folder_absolute_model(const std::string& model, const std::string& here);

// The choice for the program's first argument `model` (empty: none) given in folder `here`,
// with `share` the installation's share folder (shared_files.h): the current folder when it
// has env.map, else the model's folder when that has one, else `share` when that has one,
// else the current folder (the program then says what it misses).
MapFolder map_folder_for(const std::string& model, const std::string& here, const std::string& share);
