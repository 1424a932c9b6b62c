// Where a run reads env.map (map_folder.h).
#include "frontends/common/map_folder.h"

#include <filesystem>

#include "frontends/common/program_args.h"

namespace fs = std::filesystem;

namespace {
std::string started_in;   // where the run started, once it has moved

// A folder to move to has an env.map file; the current folder keeps whatever it has under the
// name (the program then says what is wrong with it).
bool has_map(const fs::path& folder) {
    std::error_code ignored;
    return !folder.empty() && fs::is_regular_file(folder / "env.map", ignored);
}
bool has_any_map(const fs::path& folder) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(folder / "env.map", ignored));
}
}  // namespace

MapFolder map_folder_for(const std::string& model, const std::string& here, const std::string& share) {
    MapFolder choice;
    choice.model = model;
    if (has_any_map(here)) return choice;
    std::string absolute = model.empty() ? "" : launch_absolute_model(model, here);
    fs::path model_folder = absolute.empty() ? fs::path() : fs::path(absolute).parent_path();
    if (has_map(model_folder)) {
        choice.folder = model_folder.string();
        choice.whose = "beside the model";
    } else if (has_map(share)) {
        choice.folder = share;
        choice.whose = "installed";
    } else {
        return choice;
    }
    if (!absolute.empty()) choice.model = absolute;
    choice.map = (fs::path(choice.folder) / "env.map").string();
    return choice;
}

void map_output_moved_from(const std::string& start_folder) { started_in = start_folder; }

std::string map_output_path(const std::string& name) {
    if (started_in.empty() || name.empty() || fs::path(name).is_absolute()) return name;
    if (name == ".") return started_in;   // the start folder itself, as "a b/x.png" is said, not "a b/./x.png"
    return (fs::path(started_in) / name).string();
}
