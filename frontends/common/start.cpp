// The front ends' start (start.h).
#include "frontends/common/start.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "driver/driver.h"
#include "frontends/common/map_folder.h"
#include "frontends/common/shared_files.h"
#include "platform/machine.h"
#include "render/workers.h"

// Takes a front end from its command line to the running program. The options are parsed first;
// then the front end, the map and the model import may each change the arguments or end the start
// with a status. The machine is attached only once they have all agreed.
static_assert(THREADS_MAX == WORKERS_MAX, "--threads offers the renderer's worker counts");

int FrontEnd::prepare(std::vector<std::string>&) { return START_GO_ON; }

int FrontEnd::import_failed(const std::string&) { return 1; }

namespace {

// Step 3c: the move to the folder of the env.map the run reads, when the current folder has
// none. False when the move failed (it said why).
bool move_beside_map(const char* program, ProgramArguments& arguments) {
    std::error_code no_folder;
    std::string here = std::filesystem::current_path(no_folder).string();
    if (no_folder) return true;   // the program says what it misses
    const char* model = arguments.first();
    MapFolder choice = map_folder_for(model != nullptr ? model : "", here, shared_folder());
    // An empty folder means there is nowhere to move, and the run stays where it is.
    if (choice.folder.empty()) return true;
    if (chdir(choice.folder.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot change to %s: %s\n", program, choice.folder.c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(stderr, "%s: no env.map in %s: using the one %s, %s\n", program, here.c_str(), choice.whose,
                 choice.map.c_str());
    // A relative model name would no longer fit after the move, so the name that came with the
    // chosen folder replaces it.
    if (model != nullptr) arguments.set_first(choice.model);
    map_output_moved_from(here);
    return true;
}

}  // namespace

int FrontEnd::run(ProgramArguments& program) { return machine_run(glintorb_main, program.argc(), program.argv()); }

int front_end_start(int argc, char** argv, StartPlan plan, FrontEnd& front_end) {
    uint32_t threads = 0;
    plan.command.arguments = OptionTable::Arguments::trailing;
    // Parsing fills `threads` later through this row; 0 afterwards means the front end's default
    // applies.
    plan.command.options.push_back(threads_option(threads));
    if (plan.map != nullptr) plan.command.options.push_back(plan.map->option());
    if (plan.import != nullptr) plan.command.options.push_back(plan.import->option());
    std::vector<std::string> arguments = plan.command.parse(argc, argv);

    if (threads == 0) threads = plan.default_threads;
    if (threads != 0) workers_set_count(threads);

    // This must come before the arguments are moved into `program`, which the later steps work on.
    int status = front_end.prepare(arguments);
    if (status != START_GO_ON) return status;

    ProgramArguments program(std::move(arguments));
    if (plan.map != nullptr && !plan.map->prepare(program)) return 1;
    if (plan.find_map && !move_beside_map(plan.command.program, program)) return 1;
    // Runs after any change of folder, so it sees the model's name as the map steps left it.
    if (plan.import != nullptr && !plan.import->prepare(program)) return front_end.import_failed(plan.import->failure());

    front_end.console();
    machine_attach(&front_end.surroundings());
    return front_end.run(program);
}
