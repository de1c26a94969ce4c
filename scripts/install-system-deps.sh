#!/usr/bin/env bash
# Installs the system libraries the build links against (Debian/Ubuntu), plus the compiler and venv support.
# With --test, also the processor emulator the C++ tests run the narrower vector kernels under.
set -euo pipefail
packages=(g++ python3-dev python3-venv libicu-dev libssl-dev libdecaf-dev nlohmann-json3-dev libpcre2-dev)
if [ "${1:-}" = "--test" ]; then packages+=(qemu-user); fi
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
