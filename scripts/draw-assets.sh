#!/usr/bin/env bash
# Redraws the program's pictures (bitmap 130 and the icons) into ui/res/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target nalvo-draw-assets
QT_QPA_PLATFORM=offscreen "$build/tools/nalvo-draw-assets" ui/res
echo "draw-assets: pictures written to ui/res/"
