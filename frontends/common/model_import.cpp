// The model import hand-off (see model_import.h). The temporary file is removed on every way
// out: by an exit handler when the process ends normally or through exit(), and otherwise
// (a signal, a crash) by a small watcher process that waits for this one to end.
#include "frontends/common/model_import.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontends/common/child.h"
#include "frontends/common/output_file.h"
#include "frontends/common/shared_files.h"

namespace {

// Extensions of the formats handed to the import (lower case): the common ones assimp reads.
const char* const IMPORTED_EXTENSIONS[] = {"obj", "stl", "ply",  "gltf", "glb", "3ds", "off", "dae", "fbx",
                                           "blend", "3mf", "amf", "x",  "ac",  "ase", "lwo", "ms3d", "dxf",
                                           "x3d", "smd", "b3d", "q3d", "nff", "cob", "xgl", "ogex"};

// The temporary file's name for the exit handler and the watcher (set once, before either runs).
char temp_path[4096];

void remove_temp() {
    if (temp_path[0] != '\0') unlink(temp_path);
}

// A child that outlives this process by a moment: it waits until the pipe's write end (held
// only by this process) closes, then removes the file. It ignores the terminal's signals,
// which reach the whole process group.
bool start_watcher() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        for (int s : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP}) signal(s, SIG_IGN);
        close(ends[1]);
        int null_fd = open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3 && null_fd >= 0; fd++) dup2(null_fd, fd);
        for (int fd = 3; fd < 1024; fd++)
            if (fd != ends[0]) close(fd);
        char byte;
        while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        unlink(temp_path);
        _exit(0);
    }
    close(ends[0]);   // the write end stays open, unused, until this process ends
    return true;
}

// Runs glintorb-import with `args` and waits for it; its exit status. Its messages and
// progress go to this process's streams as it writes them, or, with `messages`, are collected
// there and then written to them. It ends with this process, however that ends, so a tool
// that kills its run at a time limit leaves no import behind.
int run_import(const std::string& importer, const std::vector<std::string>& args, std::string* messages) {
    ChildOptions options;
    options.share_output = messages == nullptr;
    // The import replaces the private placeholder with a file made under this mask: the
    // converted model stays readable by its owner alone, as the placeholder was.
    options.umask = 077;
    ChildResult run = child_run(importer, args, options);
    if (messages != nullptr) {
        std::fwrite(run.out.data(), 1, run.out.size(), stdout);
        std::fwrite(run.err.data(), 1, run.err.size(), stderr);
        *messages = run.err;
    }
    return run.status;
}

// The name the program opens for its model argument: ".plg" added to a name without any ".".
std::string program_file_name(const char* model) {
    std::string name = model;
    if (name.find('.') == std::string::npos) name += ".plg";
    return name;
}

// A file name's extension in lower case ("" for none).
std::string lower_extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool names_plg(const std::string& path) { return lower_extension(path) == "plg"; }

}  // namespace

bool model_import_wants(const std::string& path) {
    std::string ext = lower_extension(path);
    return std::any_of(std::begin(IMPORTED_EXTENSIONS), std::end(IMPORTED_EXTENSIONS),
                       [&](const char* e) { return ext == e; });
}

Option ModelImport::option() {
    return {{"--import-option"}, "OPT",
            "pass OPT on to glintorb-import (--crease=30) for a model in another\n"
            "format than PLG, which it imports into a temporary PLG file first",
            option_append(options_)};
}

bool ModelImport::prepare(ProgramArguments& program) {
    const char* model = program.first();
    struct stat st;
    if (model && names_plg(program_file_name(model))) return prepare_plg(program);
    if (!model || !model_import_wants(model) || stat(model, &st) != 0 || !S_ISREG(st.st_mode)) return true;

    const std::string importer = sibling_program("glintorb-import");
    if (program_folder().empty() || access(importer.c_str(), X_OK) != 0) {
        return fail("glintorb: " + std::string(model) +
                    ": cannot import it: glintorb-import is not installed beside this program\n");
    }
    std::string pattern = temporary_folder() + "/glintorb-XXXXXX.plg";
    if (pattern.size() >= sizeof temp_path) pattern = "/tmp/glintorb-XXXXXX.plg";
    int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) {
        return fail("glintorb: " + std::string(model) + ": cannot import it: no temporary file (" +
                    std::strerror(errno) + ")\n");
    }
    close(fd);
    std::snprintf(temp_path, sizeof temp_path, "%s", pattern.c_str());
    std::atexit(remove_temp);
    start_watcher();

    // The options first and the files after "--", so that no file name reads as an option.
    std::vector<std::string> args = options_;
    args.insert(args.end(), {"--", model, pattern});
    failure_.clear();
    if (run_import(importer, args, collect_messages ? &failure_ : nullptr) != 0) {
        remove_temp();
        if (failure_.empty()) failure_ = "glintorb: " + std::string(model) + ": the import failed\n";
        return false;   // glintorb-import said why
    }
    program.set_first(temp_path);
    return true;
}

// A PLG file the program's loader would refuse but the import's old-PLG reader reads is
// converted on its way; the program's own PLG, and a file neither reads, reach the program as
// they are (the program then says what is wrong). The import's reader runs in its limited
// child, as for every other format, and says which it is (--unless-strict).
bool ModelImport::prepare_plg(ProgramArguments& program) {
    const std::string model = program_file_name(program.first());
    struct stat st;
    const std::string importer = sibling_program("glintorb-import");
    if (stat(model.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || program_folder().empty() ||
        access(importer.c_str(), X_OK) != 0) {
        return true;
    }
    std::string pattern = temporary_folder() + "/glintorb-XXXXXX.plg";
    if (pattern.size() >= sizeof temp_path) pattern = "/tmp/glintorb-XXXXXX.plg";
    int fd = mkstemps(pattern.data(), 4);
    if (fd < 0) return true;   // no room to convert: the program reads the file as it is
    close(fd);
    std::snprintf(temp_path, sizeof temp_path, "%s", pattern.c_str());
    std::atexit(remove_temp);
    start_watcher();

    std::vector<std::string> args = options_;
    args.insert(args.end(), {"--quiet", "--unless-strict", "--", model, pattern});
    ChildOptions options;
    options.umask = 077;
    ChildResult run = child_run(importer, args, options);
    if (run.status != 0) {
        remove_temp();
        temp_path[0] = '\0';
        return true;   // strict (3), or not an old PLG file either: the program's own message
    }
    std::string dialect = run.out.substr(0, run.out.find('\n'));
    converted_ = dialect.empty() ? "an old PLG file" : "an old PLG file (" + dialect + ")";
    std::fprintf(stderr, "glintorb: %s: %s, converted by glintorb-import\n", model.c_str(), converted_.c_str());
    program.set_first(temp_path);
    return true;
}

bool ModelImport::fail(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    failure_ = message;
    return false;
}
