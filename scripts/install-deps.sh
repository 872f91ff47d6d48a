#!/usr/bin/env bash
# Installs everything Nalvo needs to build, test and run, from Debian's archive.
set -euo pipefail

packages=(
  build-essential cmake ninja-build git pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  clang-format clang-tidy clang libclang-rt-14-dev python3
  libicu-dev libzip-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-noto-core fonts-dejavu-core xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
