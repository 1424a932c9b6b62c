// Where a program finds its own installation: the folder it runs from, the programs beside
// it and the shared files (the default env.map, the bundled models) in ../share/glintorb/
// from there. The build tree has the same shape, so any prefix works, the build's too.
#pragma once

#include <string>

// The folder of the running executable (empty when it cannot be told).
std::string program_folder();

// A program installed beside this one.
std::string sibling_program(const std::string& name);

// PROGRAM_FOLDER/../share/glintorb, whether or not it exists; empty when the program's
// folder cannot be told.
std::string shared_folder();
