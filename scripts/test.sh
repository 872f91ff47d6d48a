#!/usr/bin/env bash
# Installs what is needed, builds the Release and the sanitizer configuration, runs clang-tidy on
# the libraries and programs with the Release build's compile commands, runs every test in both,
# builds and tests once without Qt, runs the fuzz targets briefly, and checks the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" -DNALVO_WERROR=ON
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = release ]; then
    TIDY_JOBS="$jobs" scripts/tidy.sh build
  fi
  ctest --preset "$preset" -j "$jobs"
done

# Once without Qt, as a server is built: the libraries, nalvo-cli, their tests and benchmarks.
echo "== without Qt"
cmake -S . -B build-nogui -G Ninja -DCMAKE_BUILD_TYPE=Release -DNALVO_GUI=OFF -DNALVO_WERROR=ON
cmake --build build-nogui -j "$jobs"
if grep -q "Qt6" build-nogui/build.ninja; then
  echo "test: the build without Qt links Qt" >&2
  exit 1
fi
(cd build-nogui && ctest -j "$jobs" --output-on-failure)

# The fuzz targets for a minute each, side by side, in a clang build of their own.
scripts/fuzz.sh all 60

scripts/check-format.sh
echo "test: all passed"
