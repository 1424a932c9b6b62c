// One run of glintorb-headless for a tool (the turntable, the thumbnailer): a private
// folder holding the chosen env.map and a PLG model as model.plg, the program run there in a
// child process under a time limit (a model in another format imported by the runner itself,
// as for any run of it), and the folder removed afterwards.
#pragma once

#include <string>
#include <vector>

#include "frontends/common/child.h"

// The env.map a tool draws with: the current folder's when `current_first` and there is one,
// else the installed default. Empty (with the reason in *error) when neither exists.
std::string tool_envmap(bool current_first, std::string* error);

class HeadlessJob {
public:
    HeadlessJob() = default;
    HeadlessJob(const HeadlessJob&) = delete;
    HeadlessJob& operator=(const HeadlessJob&) = delete;
    ~HeadlessJob();

    // Makes the folder and puts the map that `envmap` names in it (an env.map file, a picture or
    // a look, as --map names them: map_choice.h), and the model as model.plg unless it is in a
    // format the model import reads: glintorb-headless is then given its absolute path and
    // imports it (model_import.h), so the tools take what the runner takes.
    bool prepare(const std::string& model, const std::string& envmap, std::string* error);

    // Runs glintorb-headless in the folder: `machine` options, then the model and
    // `program_args`; `console` is the console input (the mode key, the key after the
    // instructions). The time limit covers the import too, and the runner's temporary files
    // go in the folder.
    ChildResult run(const std::vector<std::string>& machine, const std::vector<std::string>& program_args,
                    const std::string& console, int timeout_ms) const;

    // A file in the folder.
    std::string file(const std::string& name) const;

private:
    std::string folder_;
    std::string model_;   // the program's model argument
};

// What went wrong in a run, for a message: the program's last lines of output and error.
std::string child_failure(const ChildResult& result);

// A tool's message for a run of glintorb-headless --fit that failed: "what of model: " and
// why; "model has no polygon to draw" when that was why.
std::string fit_failure(const std::string& what, const std::string& model, const ChildResult& result);
