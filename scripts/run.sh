#!/usr/bin/env bash
# Installs what is needed, builds Nalvo, shows a sample city with nalvo-cli, then starts the
# application with the bundled cities.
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

echo "== Starting the application: Menu > Thành phố picks a city"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # A machine without a desktop still runs it, on a virtual X display that nobody sees.
  echo "run: no display; starting the application on a virtual X display (Xvfb)" >&2
  exec xvfb-run -a build/bin/nalvo
fi
exec build/bin/nalvo
