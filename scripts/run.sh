#!/usr/bin/env bash
# Installs what is needed, builds Nalvo and shows a sample city with nalvo-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

city=${1:-HaNoi}
echo "== Cities beside the program"
build/bin/nalvo-cli cities
echo "== Routes of $city"
build/bin/nalvo-cli --city "$city" routes
first=$(build/bin/nalvo-cli --city "$city" routes | head -n 1 | cut -d: -f1)
echo "== Route $first of $city"
build/bin/nalvo-cli --city "$city" route "$first"
