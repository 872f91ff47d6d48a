#!/usr/bin/env bash
# Installs what is needed, builds the Release and the sanitizer configuration, runs every test
# in both, runs the fuzz targets briefly, and checks the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
for preset in release asan; do
  echo "== $preset"
  cmake --preset "$preset" -DNALVO_WERROR=ON
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets for a minute each, side by side, in a clang build of their own.
scripts/fuzz.sh all 60

scripts/check-format.sh
echo "test: all passed"
