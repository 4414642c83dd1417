#!/usr/bin/env bash
# Installs the Debian packages the project needs. A second run finds nothing to install.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git file python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libfreetype-dev fonts-dejavu-core fonts-droid-fallback librsvg2-bin
  libsdl2-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
  gdisk dosfstools mtools
  clang lld llvm libclang-rt-14-dev qemu-system-x86 ovmf
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
