#!/usr/bin/env bash
# Installs everything Nalvo needs to build, test and run, from Debian's archive.
set -euo pipefail

packages=(
  build-essential cmake ninja-build git pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  clang-format clang-tidy clang libclang-rt-14-dev python3
  libicu-dev libzip-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-noto-core fonts-dejavu-core xvfb xauth
  nlohmann-json3-dev chromium wrk
)
# Node drives Chromium in the web page's tests. A machine that has Node from elsewhere keeps it
# (Debian's npm would conflict with it).
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
else
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# puppeteer-core for the web page's tests, pointed at Debian's Chromium (no browser download).
web_tests="$(dirname "$0")/../tests/server/browser"
if [ ! -d "$web_tests/node_modules/puppeteer-core" ]; then
  echo "install-deps: npm install in tests/server/browser"
  (cd "$web_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
