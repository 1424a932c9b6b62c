// The model import hand-off: a front end given a model file in another format (OBJ, STL, glTF,
// ...) imports it with glintorb-import into a temporary PLG file and hands the program that
// file instead. So is a .plg file in an old dialect that the program's loader refuses (`#`
// comments, the DOS end-of-file byte, ...); the program's own PLG, or a name the import does
// not read, reaches the program unchanged.
#pragma once

#include <string>
#include <vector>

#include "frontends/common/program_args.h"
#include "frontends/common/start.h"

class ModelImport : public ModelHandOff {
public:
    // The --import-option row of every front end that imports: each OPT is passed on to
    // glintorb-import as one argument ("--crease=30").
    Option option() override;

    // Before the program starts: when the program's model argument names an existing file
    // whose extension is a format the import reads, runs glintorb-import (found beside the
    // running executable) on it into a temporary PLG file and puts that file's name in the
    // model argument's place. False when the import failed: its message is on standard error
    // and the front end ends with status 1 before the program starts.
    // A .plg file in an old dialect is converted the same way (a failed conversion leaves
    // the file to the program, which says what is wrong).
    bool prepare(ProgramArguments& program) override;

    // After prepare: "an old PLG file (comments, ...)" when the .plg given was converted;
    // empty otherwise.
    const std::string& converted() const { return converted_; }

    // After a failed prepare, its message: glintorb-import's (with collect_messages) or the
    // hand-off's own.
    std::string failure() const override { return failure_; }

    // glintorb-import's messages are collected, to be shown again where the person looks (a
    // window started without a terminal), rather than written as they come.
    bool collect_messages = false;

private:
    bool prepare_plg(ProgramArguments& program);
    bool fail(const std::string& message);

    std::vector<std::string> options_;
    std::string converted_;
    std::string failure_;
};

// Whether a file name's extension names a model format the import reads (never .plg).
bool model_import_wants(const std::string& path);
