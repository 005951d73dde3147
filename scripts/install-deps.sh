#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing. Safe to run again.
#   scripts/install-deps.sh           the packages of the build and the tests
#   scripts/install-deps.sh PKG...    those packages instead (other scripts' own needs)
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libdeflate-dev libstb-dev
  desktop-file-utils shared-mime-info libglib2.0-bin
)
if [ $# -gt 0 ]; then
  packages=("$@")
elif [ "${VORLANE_WITH_X:-0}" = 1 ]; then
  # The virtual X server, window manager and tools that scripts/screenshots.sh drives.
  packages+=(xvfb xauth openbox xdotool imagemagick x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "error: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
