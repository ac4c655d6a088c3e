#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quaverly need.
# Pass --bench to add the peer programs the benchmarks compare against.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    googletest libgtest-dev libbenchmark-dev
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev fonts-dejavu-core
    libsdl2-dev libuchardet-dev
    freepats
    pulseaudio pulseaudio-utils sox dbus xdg-utils xvfb
    clang libclang-rt-14-dev clang-format clang-tidy
)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(lhasa p7zip-full wildmidi fluidsynth fluid-soundfont-gm time)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
