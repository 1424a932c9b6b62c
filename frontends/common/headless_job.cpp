// Private folders for runs of glintorb-headless.
#include "frontends/common/headless_job.h"

#include <cstdlib>
#include <filesystem>

#include "frontends/common/framing.h"
#include "frontends/common/map_choice.h"
#include "frontends/common/model_import.h"
#include "frontends/common/output_file.h"
#include "frontends/common/shared_files.h"

namespace fs = std::filesystem;

namespace {

// The last `count` non-empty lines of `text`, joined with "; ".
std::string last_lines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.find_first_not_of(" \r\t") != std::string::npos) lines.push_back(line);
        // An unterminated last line has end at text.size(), so start moves past it and the loop
        // stops.
        start = end + 1;
    }
    std::string joined;
    // With count 2 and the lines a, b, c the index starts at 1 and gives "b; c". The size is
    // compared first because the unsigned subtraction would wrap when there are fewer lines than
    // count.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); i++) {
        joined += (joined.empty() ? "" : "; ") + lines[i];
    }
    return joined;
}

}  // namespace

std::string tool_envmap(bool current_first, std::string* error) {
    std::error_code ignored;
    if (current_first && fs::is_regular_file("env.map", ignored)) return fs::absolute("env.map").string();
    std::string share = shared_folder();
    fs::path installed = fs::path(share) / "env.map";
    // An empty share would leave installed as plain env.map, which names the current folder's file
    // even when current_first is false; hence the test for it.
    if (!share.empty() && fs::is_regular_file(installed, ignored)) return installed.string();
    if (error) *error = "no env.map: none in the current folder, and the installed one (" + installed.string() + ") is missing";
    return "";
}

HeadlessJob::~HeadlessJob() {
    // Empty when prepare never got as far as making the folder, so there is nothing to remove.
    if (folder_.empty()) return;
    // A killed run's helpers (the import hand-off's watcher) may still be removing their own
    // files here: a pass that meets a file already gone stops early, so look again.
    std::error_code ignored;
    for (int pass = 0; pass < 10 && fs::exists(folder_, ignored); pass++) fs::remove_all(folder_, ignored);
}

bool HeadlessJob::prepare(const std::string& model, const std::string& envmap, std::string* error) {
    std::error_code failure;
    if (!fs::is_regular_file(model, failure)) {
        // The second look tells a folder from a missing path. It clears failure when the answer is
        // known, so an error left there means the path could not be examined, for example for lack
        // of permission.
        bool exists = fs::exists(model, failure);
        std::string why = exists ? "not a file" : failure ? failure.message() : "no such file";
        if (error) *error = "cannot read " + model + ": " + why;
        return false;
    }
    std::string pattern = (fs::path(temporary_folder()) / "glintorb-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, which is why folder_ is taken from
    // it afterwards. From then on a failing step just returns false and leaves the folder to the
    // destructor.
    if (mkdtemp(pattern.data()) == nullptr) {
        if (error) *error = "cannot make a temporary folder in " + fs::path(pattern).parent_path().string();
        return false;
    }
    folder_ = pattern;
    std::string map_error;
    if (!map_install(envmap, file("env.map"), &map_error)) {
        if (error) *error = map_error;
        return false;
    }
    if (model_import_wants(model)) {
        // The child starts in folder_, where a relative path from the caller's folder would no
        // longer find the model.
        model_ = fs::absolute(model).string();
    } else if (!failure) {
        model_ = "model.plg";
        fs::copy_file(model, file(model_), failure);
    }
    if (failure) {
        if (error) *error = "cannot copy into " + folder_ + ": " + failure.message();
        return false;
    }
    return true;
}

ChildResult HeadlessJob::run(const std::vector<std::string>& machine, const std::vector<std::string>& program_args,
                             const std::string& console, int timeout_ms) const {
    std::vector<std::string> args = machine;
    // The runner's own options stand before the separator; the model must come first after it,
    // ahead of the program's arguments.
    args.push_back("--");
    args.push_back(model_);
    args.insert(args.end(), program_args.begin(), program_args.end());
    ChildOptions options;
    options.input = console;
    options.dir = folder_;
    // Temporary files the child makes here go with the folder when the destructor removes it.
    options.environment = {"TMPDIR=" + folder_};
    options.limits.timeout_ms = timeout_ms;
    return child_run(sibling_program("glintorb-headless"), args, options);
}

std::string HeadlessJob::file(const std::string& name) const { return (fs::path(folder_) / name).string(); }

std::string child_failure(const ChildResult& result) {
    // Tested first, so a run stopped by the time limit is reported as such whatever its status or
    // output.
    if (result.timed_out) return "the program did not finish in time";
    // The program reports start-up failures on its standard output, the runner on its error.
    std::string said = last_lines(result.out, 2), more = last_lines(result.err, 2);
    if (!said.empty() && !more.empty()) said += "; ";
    said += more;
    std::string status = result.status == 127 ? "the program could not be started"
                                              : "status " + std::to_string(result.status);
    // Output lines x, y, z with the error line e and status 3 give "status 3: y; z; e"; a silent
    // run gives the status alone.
    return said.empty() ? status : status + ": " + said;
}

std::string fit_failure(const std::string& what, const std::string& model, const ChildResult& result) {
    // All three must hold: a run that timed out, or ended with another status, gets the general
    // message even if its error text contains the phrase.
    if (!result.timed_out && result.status == 1 && result.err.find(FRAMING_NO_POLYGON) != std::string::npos) {
        return what + " of " + model + ": " + model + " " + FRAMING_NO_POLYGON;
    }
    return what + " of " + model + ": " + child_failure(result);
}
