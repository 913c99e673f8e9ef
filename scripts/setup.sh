#!/usr/bin/env bash
# Installs every Debian package Tarnwick needs to build, run and test.
# Idempotent: packages already present are left alone, so it is cheap to
# run before every build.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libsdl-mixer1.2-dev
  libglew-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri
  libpng-dev zlib1g-dev
  # the publisher tokens of the servers: random bytes, SHA-256
  libssl-dev
  libboost-dev libboost-regex-dev libboost-system-dev
  libx11-dev xvfb xauth xdotool x11-apps xclip fonts-dejavu-core
  libgtest-dev gettext python3 python3-pil clang-format-14
  # scripts/fuzz.sh: the libFuzzer targets, built with clang and its
  # sanitizer and fuzzer runtimes
  clang-14 libclang-rt-14-dev
  # tests/e2e: the real HTTP clients the servers are driven and loaded with,
  # nginx serving the same files beside them, and strace counting the syncs
  # of an installation
  curl apache2-utils nginx strace
  # tests/e2e: the turn-based monitor page in a real browser
  chromium chromium-driver python3-selenium
  # tests/e2e: the external text editor the level editor drives
  vim-gtk3
  # bench/ only: the readers the document reader is measured against, and
  # the interpreters the script sort and the formula language are timed against
  rapidjson-dev nlohmann-json3-dev lua5.4 luajit
  # bench/ only: the game framework the level cycle is measured against,
  # and the engines the start-up to the title screen is measured against
  love godot3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The monospace font the engine opens by the bare name "UbuntuMono-R.ttf" from
# the folder it runs in (the repository root): DejaVu Sans Mono stands in.
root="$(cd "$(dirname "$0")/.." && pwd)"
font_source=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
if ! cmp -s "$font_source" "$root/UbuntuMono-R.ttf"; then
  cp "$font_source" "$root/UbuntuMono-R.ttf"
fi
