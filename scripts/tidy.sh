#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy's checks) on the sources of every library and program, with the
# compile commands of a build folder; fails on any finding, and on any file clang-tidy could not
# check.
#
#   scripts/tidy.sh [BUILD_DIR]      (default: build, as the release preset makes it)
#   TIDY_JOBS=N scripts/tidy.sh      (files checked side by side; default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${TIDY_JOBS:-$(nproc)}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json; configure first (cmake --preset release)" >&2
  exit 2
fi
command -v clang-tidy >/dev/null || {
  echo "tidy: clang-tidy is not installed (scripts/install-deps.sh)" >&2
  exit 2
}

exec python3 - "$build" "$jobs" <<'EOF'
import concurrent.futures
import json
import os
import re
import subprocess
import sys

build, jobs = sys.argv[1], int(sys.argv[2])
root = os.path.realpath(os.getcwd())

# The folders of the libraries and programs. Tests, benchmarks, fuzz targets and test support are
# not checked here; neither is what the build generates (moc, resources) in the build folder.
folders = "base|network|path|trip|search|tools|json|picture|server|platform|ui|apps"
ours = re.compile("^" + re.escape(root) + "/(" + folders + ")/")

# The files the build really compiles, each checked with its own flags (a file missing from the
# compile commands would be checked with guessed flags, and fail for the wrong reason).
# Benchmarks kept beside a library (ui/bench) are left out, as bench/ is.
files = []
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if ours.match(path) and "/bench/" not in path[len(root):] and path not in files:
        files.append(path)
if not files:
    sys.exit(f"tidy: no source of ours in {build}/compile_commands.json")

# Findings in our own headers count too, but only those below this checkout: .clang-tidy's
# HeaderFilterRegex matches the folder names anywhere in a path (editors run clang-tidy from
# anywhere), and for a checkout below a folder called, say, /path/ it would match every header.
header_filter = "^" + re.escape(root) + "/(" + folders + ")/"

# Known false positives, each bound to one check, one message and the one file where it is
# reported; a NOLINT cannot reach them since they are reported inside Qt's own headers.
# - QTimer::singleShot hands the slot object it allocates to Qt, which deletes it once called;
#   the analyzer assumes that a function of a system header takes no ownership, and reports the
#   object as leaked at the end of singleShot.
# - Boost.Asio hands the memory of a posted handler to its per-thread recycling allocator, which
#   keeps it for the next handler; followed from the server's async_write on a strand-typed
#   socket, the analyzer loses the memory in that cache and reports it leaked in executor_op.
known = [
    ("clang-analyzer-cplusplus.NewDeleteLeaks", "Potential memory leak", "/QtCore/qtimer.h"),
    ("clang-analyzer-cplusplus.NewDeleteLeaks", "Potential memory leak",
     "/boost/asio/detail/executor_op.hpp"),
]

diagnostic = re.compile(
    r"^(?P<file>/[^:]*):(?P<line>\d+):(?P<col>\d+): (?P<kind>warning|error): (?P<text>.*?)"
    r"(?: \[(?P<checks>[^\]]*)\])?$")
counted = re.compile(r"^\d+ warnings?( and \d+ errors?)? generated\.$")


def check(path):
    run = subprocess.run(
        ["clang-tidy", "-p", build, "--quiet", "--header-filter=" + header_filter,
         "--warnings-as-errors=*", path],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    return path, run.returncode, run.stdout.splitlines()


findings = {}  # first line -> the lines of the finding and its notes
skipped = 0
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for path, status, lines in pool.map(check, files):
        blocks = []
        stray = []
        for line in lines:
            if diagnostic.match(line) and ": note: " not in line:
                blocks.append([line])
            elif blocks:
                blocks[-1].append(line)
            elif not counted.match(line):
                stray.append(line)
        for block in blocks:
            m = diagnostic.match(block[0])
            checks = (m.group("checks") or "").split(",")
            if any(c in checks and m.group("text") == text and m.group("file").endswith(where)
                   for c, text, where in known):
                skipped += 1
                continue
            findings.setdefault(block[0], [l for l in block if not counted.match(l)])
        # A failure without a finding (clang-tidy could not run on the file) fails too.
        if status != 0 and not blocks:
            failed.append((path, status, stray))

for block in findings.values():
    print("\n".join(block))
for path, status, stray in failed:
    print(f"tidy: clang-tidy failed on {path} (exit status {status})")
    print("\n".join(stray))
if findings or failed:
    sys.exit(f"tidy: {len(findings)} findings, {len(failed)} files not checked, in "
             f"{len(files)} files")
print(f"tidy: {len(files)} files, no finding ({skipped} known false positives skipped)")
EOF
