// Model arguments from file managers, and the bundled model.
#include "frontends/window/launch.h"

#include <cctype>
#include <cstring>
#include <filesystem>

namespace {

// Gives -1 for any other character, the NUL included, which the percent decoder takes as a
// malformed escape.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URI starts with a scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
// Only "scheme://..." counts, so that a file named "a:b.plg" stays a file name.
bool uri_scheme(const std::string& text, std::string& scheme) {
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || text.compare(colon, 3, "://") != 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; i++) {
        char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    scheme = text.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

}  // namespace

bool launch_model_path(const std::string& argument, std::string& path, std::string* error) {
    std::string scheme;
    if (!uri_scheme(argument, scheme)) {
        path = argument;
        return true;
    }
    if (scheme != "file") {
        *error = argument + ": only file: URIs name a model on this computer (" + scheme + ": is not opened)";
        return false;
    }
    std::string rest = argument.substr(std::strlen("file://"));
    size_t slash = rest.find('/');
    std::string host = rest.substr(0, slash);
    if (slash == std::string::npos || (!host.empty() && host != "localhost")) {
        *error = argument + ": the file is on another computer (" + host + ")";
        return false;
    }
    // The slash stays, so the path is absolute.
    std::string encoded = rest.substr(slash);
    // The cut comes before decoding: an encoded "%23" or "%3F" is still part of the file's name,
    // while a bare "#" or "?" ends it.
    size_t end = encoded.find_first_of("?#");   // a query or fragment names no part of a file
    encoded = encoded.substr(0, end);
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); i++) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        // An escape cut short, such as "%4" at the end, gives -1 without reading past the text. A
        // bad first digit leaves `low` at -1 too, so one test covers both.
        int high = i + 2 < encoded.size() ? hex_digit(encoded[i + 1]) : -1;
        int low = high >= 0 ? hex_digit(encoded[i + 2]) : -1;
        if (low < 0) {
            *error = argument + ": a \"%\" in the URI is not followed by two hexadecimal digits";
            return false;
        }
        // "%41" gives 4 * 16 + 1 = 65, "A". Bytes are decoded singly, so a UTF-8 character comes
        // together from its several escapes.
        char c = char(high * 16 + low);
        if (c == '\0') {
            *error = argument + ": the URI holds an encoded NUL character";
            return false;
        }
        decoded += c;
        // With the loop's own step this passes the "%" and both digits, so a decoded "%" is not
        // read as a new escape.
        i += 2;
    }
    path = decoded;
    return true;
}

LaunchPlan launch_plan(const std::vector<std::string>& arguments, bool console, const std::string& share) {
    std::error_code ignored;
    LaunchPlan plan;
    plan.arguments = arguments;
    if (!plan.arguments.empty()) {
        std::string& model = plan.arguments[0];
        plan.title_model = model;
        std::string path;
        // A refused plan keeps the arguments as given; the caller must look at `error` before
        // using them.
        if (!launch_model_path(model, path, &plan.error)) return plan;
        // The path differs from the argument only for a URI; a plain path stays in the title as
        // typed.
        if (path != model) plan.title_model = std::filesystem::path(path).filename().string();
        model = path;
    }
    // With `ignored` passed, a folder that cannot be examined counts as having no env.map instead
    // of throwing.
    if (console || !plan.arguments.empty() || share.empty() ||
        !std::filesystem::exists(std::filesystem::path(share) / "env.map", ignored)) {
        return plan;   // without a model the program says what it needs
    }
    plan.arguments.push_back((std::filesystem::path(share) / LAUNCH_DEFAULT_MODEL).string());
    plan.title_model = LAUNCH_DEFAULT_MODEL;
    return plan;
}
