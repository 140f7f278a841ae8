#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Veltrano
# need, skipping those already installed. Runs apt-get as root, or through
# sudo for a normal user.
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
  fonts-dejavu-core fonts-wine fonts-ipafont-gothic
  xvfb xauth
  clang libclang-rt-14-dev clang-format clang-tidy
  nlohmann-json3-dev libcli11-dev libboost-math-dev
  locales parallel
  pybind11-dev python3-dev python3-numpy python3-pytest python3-pandas python3-distributed python3-hypothesis
  python3-matplotlib
  dpkg-dev debootstrap
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# Locales the decimal-symbol tests run in: a comma (de_DE) and a symbol of
# several bytes (ps_AF, U+066B).
generate_locales() {
  local name
  for name in de_DE ps_AF; do
    if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
      "${as_root[@]}" localedef -i "$name" -f UTF-8 "$name.UTF-8" || echo "setup: could not generate $name.UTF-8" >&2
    fi
  done
}

if [ ${#missing[@]} -eq 0 ]; then
  as_root=()
  [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && as_root=(sudo)
  generate_locales
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
generate_locales
