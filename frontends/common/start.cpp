// The front ends' start (start.h).
#include "frontends/common/start.h"

#include "driver/driver.h"
#include "platform/machine.h"
#include "render/workers.h"

static_assert(THREADS_MAX == WORKERS_MAX, "--threads offers the renderer's worker counts");

int FrontEnd::prepare(std::vector<std::string>&) { return START_GO_ON; }

int FrontEnd::run(ProgramArguments& program) { return machine_run(glintorb_main, program.argc(), program.argv()); }

int front_end_start(int argc, char** argv, StartPlan plan, FrontEnd& front_end) {
    uint32_t threads = 0;
    plan.command.arguments = OptionTable::Arguments::trailing;
    plan.command.options.push_back(threads_option(threads));
    if (plan.map != nullptr) plan.command.options.push_back(plan.map->option());
    if (plan.import != nullptr) plan.command.options.push_back(plan.import->option());
    std::vector<std::string> arguments = plan.command.parse(argc, argv);

    if (threads == 0) threads = plan.default_threads;
    if (threads != 0) workers_set_count(threads);

    int status = front_end.prepare(arguments);
    if (status != START_GO_ON) return status;

    ProgramArguments program(std::move(arguments));
    if (plan.map != nullptr && !plan.map->prepare(program)) return 1;
    if (plan.import != nullptr && !plan.import->prepare(program)) return 1;

    front_end.console();
    machine_attach(&front_end.surroundings());
    return front_end.run(program);
}
