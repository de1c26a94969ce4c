#!/usr/bin/env bash
# Installs the system libraries the build links against (Debian/Ubuntu), plus the compiler and venv support.
# With --test, also the processor emulator the C++ tests run the narrower vector kernels under.
# With --aarch64, also what the cross build for 64-bit ARM needs: the cross compiler, the emulator that runs its
# test programs, and the arm64 builds of the same libraries and of Python's headers, beside the machine's own.
set -euo pipefail
# Libraries built for one processor; nlohmann-json is headers alone and serves every one. They are named with
# the machine's own processor, as dpkg cannot tell which one is meant once the arm64 builds are installed too.
libraries=(libicu-dev libssl-dev libdecaf-dev libpcre2-dev)
packages=(g++ python3-dev python3-venv nlohmann-json3-dev "${libraries[@]/%/:$(dpkg --print-architecture)}")
case "${1:-}" in
  --test) packages+=(qemu-user) ;;
  --aarch64) packages+=(qemu-user g++-aarch64-linux-gnu libpython3-dev:arm64 "${libraries[@]/%/:arm64}") ;;
esac
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
if [ "${1:-}" = "--aarch64" ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/quietly.sh"
  echo "Installing system packages: ${missing[*]}"
  quietly $sudo apt-get update
  quietly $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi
