// The one start of every front end (the window, the headless runner, the web page). A front
// end is its devices, a FrontEnd that hands them over, and a call to front_end_start, which
// goes through these steps in this order:
//   1. the options (options.h): the front end's own rows, --threads and, where the front end
//      has a model import hand-off, --import-option; the rest is the program's arguments;
//   2. the renderer's threads, as --threads says or the front end's default;
//   3. the front end's own set-up (FrontEnd::prepare): its devices configured as its options
//      say, the program's arguments as it hands them on;
//   3b. where the front end has one, the map hand-off (--map: the run moved into a private
//      folder holding the chosen map as env.map);
//   3c. where the front end asks for it (StartPlan::find_map) and the run has not moved
//      already, the folder the run reads env.map from (map_folder.h): from a folder without
//      one the run moves beside the model's or the installed one and says so on standard
//      error; files the person names stay where they were started (map_output_path);
//   4. the model import hand-off (a model in another format becomes a temporary PLG file);
//   5. the console (FrontEnd::console);
//   6. the machine attached to the front end's surroundings;
//   7. the run (FrontEnd::run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontends/common/options.h"
#include "frontends/common/program_args.h"
#include "platform/surroundings.h"

// What FrontEnd::prepare answers to go on with the start.
constexpr int START_GO_ON = -1;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // Step 3: `program_arguments` as the options left them, which the front end may change.
    // Answers START_GO_ON, or the status the process ends with now (the program not run).
    virtual int prepare(std::vector<std::string>& program_arguments);

    // Step 4's failure: the model import hand-off refused the model, its `message` already on
    // standard error. Answers the status the process ends with (by default 1, at once).
    virtual int import_failed(const std::string& message);

    // Step 5: where the console's text goes and its keys come from. By default the host's
    // standard streams, as the machine starts.
    virtual void console() {}

    // Step 6: what the machine tells its surroundings; it must outlive the run.
    virtual Surroundings& surroundings() = 0;

    // Step 7: runs the program on the machine. By default on this thread, answering its status.
    virtual int run(ProgramArguments& program);
};

// A model import hand-off (model_import.h): its option's row, and the import before the run.
class ModelHandOff {
public:
    virtual ~ModelHandOff() = default;
    virtual Option option() = 0;
    // False when the import failed (it said why): the front end ends with status 1.
    virtual bool prepare(ProgramArguments& program) = 0;
    // After a failed prepare: what it said, in lines.
    virtual std::string failure() const { return ""; }
};

// A map hand-off (map_choice.h): its option's row, and the run moved beside the map.
class MapHandOff {
public:
    virtual ~MapHandOff() = default;
    virtual Option option() = 0;
    // False when the map is refused (it said why): the front end ends with status 1.
    virtual bool prepare(ProgramArguments& program) = 0;
};

struct StartPlan {
    OptionTable command;                 // the front end's own rows, name and help
    ModelHandOff* import = nullptr;      // none: no --import-option and no hand-off
    MapHandOff* map = nullptr;           // none: no --map
    uint32_t default_threads = 0;        // without --threads (0: the renderer's own choice)
    bool find_map = false;               // step 3c: env.map's folder chosen for the run
};

// Steps 1 to 7; answers the status for main to return.
int front_end_start(int argc, char** argv, StartPlan plan, FrontEnd& front_end);
