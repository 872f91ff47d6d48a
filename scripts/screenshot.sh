#!/usr/bin/env bash
# Remakes the README's pictures from the GUI tests: the main window and the find-trip dialog
# answering a trip in Hà Nội, copied to docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target app_tests
rm -f "$build/screenshots/find-trip-hanoi.png" "$build/screenshots/main-window.png"
(cd "$build" && QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 bin/app_tests \
  --gtest_filter='Shell.EveryMenuCommandWorksAsTheUserMeetsIt:Shell.MainWindowShowsThePictureAndTheMenuBarAtTheBottom')
mkdir -p docs
cp "$build/screenshots/find-trip-hanoi.png" docs/find-trip.png
cp "$build/screenshots/main-window.png" docs/main-window.png
echo "screenshot: docs/find-trip.png, docs/main-window.png"
