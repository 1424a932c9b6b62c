// The running executable's folder from /proc/self/exe.
#include "frontends/common/shared_files.h"

#include <filesystem>

namespace fs = std::filesystem;

// Finds the installation through the /proc/self/exe link, so the answer does not depend on the
// working directory.
std::string program_folder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return "";
    return self.parent_path().string();
}

std::string sibling_program(const std::string& name) { return (fs::path(program_folder()) / name).string(); }

std::string shared_folder() {
    std::string folder = program_folder();
    if (folder.empty()) return "";
    // A program in /opt/g/bin gets /opt/g/share/glintorb.
    return (fs::path(folder).parent_path() / "share" / "glintorb").string();
}
