#!/usr/bin/env python3
"""Checks the layers' boundaries in the source tree; each finding is a line FILE:LINE: WHY.

    scripts/check_boundary.py [ROOT]     check the tree at ROOT (default: this script's tree)
    scripts/check_boundary.py --self-test
                                         plant one fault of each kind in a scratch tree and
                                         check that every one is reported

The rules (cmake/layers.cmake gives each layer's compiler the same view of the headers):
- logic (driver/ scene/ render/ display/ envmapfile/) includes of the emulated PC only
  platform/dpmi.h and platform/conio.h, and nothing of frontends/, tools/, tests/, bench/;
- logic includes no SDL header and has no preprocessor conditional (#pragma once is fine);
- logic includes no thread header, except the renderer's worker pool (render/workers.*);
- the devices (platform/) include only each other and no SDL or PNG header;
- no .cpp file declares an extern variable (a global is declared in its subsystem's header);
- a front end (frontends/) or tool (tools/) includes a device only through its header
  (platform/NAME.h, not a .cpp, not a private header: platform/*/..., *_internal.h,
  *_impl.h, *_private.h); a front end reaches the logic only through
  FRONTEND_LOGIC_HEADERS, and of the other front ends only frontends/common/.
"""
import os
import re
import shutil
import sys
import tempfile

LOGIC = ("driver", "scene", "render", "display", "envmapfile")
LOGIC_PLATFORM_HEADERS = {"platform/dpmi.h", "platform/conio.h"}
GENERATED_HEADERS = {"glintorb_version.h"}
FRONTEND_LOGIC_HEADERS = {"driver/driver.h", "display/limits.h", "render/workers.h",
                          "envmapfile/envmapfile.h", "envmapfile/rdc.h", "render/camera.h"}
WORKER_POOL = {"render/workers.cpp", "render/workers.h"}
# <atomic> is not among them: the key flags the interrupt handler sets are atomics.
THREAD_HEADERS = {"thread", "mutex", "shared_mutex", "condition_variable", "barrier", "latch",
                  "semaphore", "future", "stop_token", "pthread.h", "threads.h"}
SOURCE_SUFFIXES = (".cpp", ".h")
SKIPPED = {".git", "node_modules"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CONDITIONAL = re.compile(r'^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b')
EXTERN = re.compile(r'^\s*extern\b(?!\s+template\b)(\s*"C(\+\+)?")?\s*(?P<rest>.*)$')
PRIVATE_HEADER = re.compile(r'_(internal|impl|private)\.h$')


def layer_of(path):
    top = path.split("/", 1)[0]
    if top in LOGIC:
        return "logic"
    if top in ("platform", "frontends", "tools"):
        return top
    return None


def source_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                full = os.path.join(folder, name)
                yield os.path.relpath(full, root).replace(os.sep, "/"), full


def strip_comment(line):
    return line.split("//", 1)[0]


def check_extern(path, number, line, report):
    match = EXTERN.match(strip_comment(line))
    if not match:
        return
    rest = match.group("rest").strip()
    # extern "C" on a function (a definition or its declaration) names no global variable.
    if match.group(1) and "(" in rest:
        return
    if rest.startswith("{"):
        return
    report(path, number, "extern declaration in a .cpp file (declare the global in its header)")


def check_include(path, layer, number, quote, name, report):
    if layer == "logic":
        if quote == "<":
            base = name.split("/", 1)[0]
            if base.startswith("SDL") or name.startswith("SDL"):
                report(path, number, "the logic includes SDL: <%s>" % name)
            elif name in THREAD_HEADERS and path not in WORKER_POOL:
                report(path, number, "thread header <%s> outside the renderer's worker pool" % name)
            return
        if "SDL" in name.split("/", 1)[0]:
            report(path, number, 'the logic includes SDL: "%s"' % name)
        elif name.startswith("platform/"):
            if name not in LOGIC_PLATFORM_HEADERS:
                report(path, number, 'the logic includes "%s": of platform/ only dpmi.h and conio.h' % name)
        elif name.split("/", 1)[0] not in LOGIC and name not in GENERATED_HEADERS:
            report(path, number, 'the logic includes "%s", which is not logic' % name)
        return

    if layer == "platform":
        if quote == "<":
            if name.startswith("SDL") or name == "png.h":
                report(path, number, "a device includes <%s>: that belongs to a front end" % name)
            return
        if not name.startswith("platform/"):
            report(path, number, 'a device includes "%s": devices include only platform/' % name)
        return

    # Front ends and tools.
    if quote == "<":
        return
    if name.startswith("platform/"):
        inner = name[len("platform/"):]
        if not name.endswith(".h") or "/" in inner or PRIVATE_HEADER.search(name):
            report(path, number, 'includes a device\'s internals "%s" instead of its header' % name)
        return
    if name.endswith(".cpp"):
        report(path, number, 'includes a source file "%s"' % name)
        return
    if layer == "frontends":
        own = "/".join(path.split("/")[:2])
        top = name.split("/", 1)[0]
        if top in LOGIC and name not in FRONTEND_LOGIC_HEADERS:
            report(path, number, 'a front end includes "%s": of the logic only %s' %
                   (name, ", ".join(sorted(FRONTEND_LOGIC_HEADERS))))
        elif top == "frontends" and not (name.startswith(own + "/") or name.startswith("frontends/common/")):
            report(path, number, 'a front end includes "%s" of another front end' % name)
        elif top in ("tools", "tests", "bench"):
            report(path, number, 'a front end includes "%s"' % name)


def check(root):
    findings = []

    def report(path, number, why):
        findings.append("%s:%d: %s" % (path, number, why))

    for path, full in source_files(root):
        layer = layer_of(path)
        with open(full, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            if path.endswith(".cpp"):
                check_extern(path, number, line, report)
            if layer is None:
                continue
            if layer == "logic" and CONDITIONAL.match(line):
                report(path, number, "preprocessor conditional in the logic: %s" % line.strip())
            match = INCLUDE.match(line)
            if match:
                check_include(path, layer, number, match.group(1), match.group(2).strip(), report)
    return findings


# One planted fault per rule, each in a file of its own: (file, contents, words its finding holds).
PLANTED = [
    ("render/bad_device.cpp", '#include "platform/video.h"\n', "only dpmi.h and conio.h"),
    ("display/bad_sdl.h", "#pragma once\n#include <SDL2/SDL.h>\n", "includes SDL"),
    ("scene/bad_conditional.cpp", "#ifdef DEBUG\nint x;\n#endif\n", "preprocessor conditional"),
    ("driver/bad_thread.cpp", "#include <mutex>\n", "thread header <mutex>"),
    ("envmapfile/bad_frontend.cpp", '#include "frontends/common/png_image.h"\n', "which is not logic"),
    ("tools/x/bad_extern.cpp", "extern int shared_count;\n", "extern declaration"),
    ("frontends/x/bad_internal.cpp", '#include "platform/video.cpp"\n', "internals"),
    ("frontends/x/bad_private.cpp", '#include "platform/video_internal.h"\n', "internals"),
    ("frontends/x/bad_logic.cpp", '#include "render/render.h"\n', "of the logic only"),
    ("frontends/x/bad_other.cpp", '#include "frontends/window/window.h"\n', "another front end"),
    ("platform/bad_png.cpp", "#include <png.h>\n", "belongs to a front end"),
]
# What must pass: the worker pool's threads, <atomic> in the logic, #pragma once, extern "C"
# functions, a front end's device header and its own headers.
ALLOWED = [
    ("render/workers.cpp", "#include <thread>\n#include <mutex>\n"),
    ("driver/flags.h", "#pragma once\n#include <atomic>\n#include \"platform/dpmi.h\"\n"),
    ("frontends/x/ok.cpp", 'extern "C" int hook(int) { return 0; }\n#include "platform/video.h"\n'
                           '#include "frontends/x/ok.h"\n#include "frontends/common/keyscript.h"\n'
                           '#include "driver/driver.h"\n'),
]


def self_test():
    scratch = tempfile.mkdtemp(prefix="check-boundary-")
    try:
        for path, contents in [(p, c) for p, c, _ in PLANTED] + ALLOWED:
            full = os.path.join(scratch, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(contents)
        findings = check(scratch)
    finally:
        shutil.rmtree(scratch)
    failed = False
    for path, _, words in PLANTED:
        if not any(f.startswith(path + ":") and words in f for f in findings):
            print("self-test: the planted fault in %s was not reported (%s)" % (path, words))
            failed = True
    for path, _ in ALLOWED:
        for f in findings:
            if f.startswith(path + ":"):
                print("self-test: reported what is allowed: %s" % f)
                failed = True
    print("self-test: %s (%d planted faults)" % ("FAILED" if failed else "ok", len(PLANTED)))
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    findings = check(root)
    for f in findings:
        print(f)
    if findings:
        print("check_boundary: %d finding(s)" % len(findings))
        return 1
    print("check_boundary: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
