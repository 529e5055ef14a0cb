#!/usr/bin/env bash
# Installs what the builds and tests need on Debian 12, once. Safe to run again:
# each step checks first and does nothing when its result is already there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
third_party="$root/build/third_party"

packages=(
  cmake ninja-build make g++ python3 clang-16 libclang-rt-16-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 clang-19 lld-19
  wine wine64
  nlohmann-json3-dev libtomlplusplus-dev libyaml-cpp-dev
  googletest libgtest-dev
  dpkg-dev xz-utils
  wixl msitools osslsigncode openssl
  nodejs node-spdx-expression-parse
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# MinGW has no yaml-cpp package: fetch Debian's source of the same suite into a
# private apt state so the machine's own apt configuration stays untouched.
yaml_src="$third_party/yaml-cpp-src"
if [ ! -f "$yaml_src/CMakeLists.txt" ]; then
  echo "setup: fetching yaml-cpp source"
  apt_state="$third_party/apt"
  mkdir -p "$apt_state/lists/partial" "$third_party/download"
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src http://deb.debian.org/debian $suite main" >"$apt_state/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
            -o "Dir::State::Lists=$apt_state/lists")
  apt-get "${apt_opts[@]}" update -qq
  (cd "$third_party/download" && apt-get "${apt_opts[@]}" source --download-only -qq yaml-cpp)
  rm -rf "$yaml_src" && mkdir -p "$yaml_src"
  tar -xf "$third_party"/download/yaml-cpp_*.orig.tar.* -C "$yaml_src" --strip-components=1
fi
