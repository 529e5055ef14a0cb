#!/usr/bin/env bash
# Writes the reference implementations' readings of the differential corpus
# (tests/differential/<format>/NAME.expected) from its cases. `make test` only
# compares the program with those stored files; this script is for when a
# case is added or changed. It needs the reference implementations, Debian's
#   openjdk-17-jdk-headless   java.util.Properties (properties)
#   golang-go, golang-github-hashicorp-hcl-dev   HCL version 1's decoder (hcl)
#   python3, python3-dotenv   configparser (ini), python-dotenv (dotenv)
#   python3-yaml              PyYAML's safe_load (yaml)
# and installs the missing ones with apt-get when run as root.
#   tools/differential/regenerate.sh [FORMAT...]   (default: all five)
# DIFFERENTIAL_CORPUS names another folder laid out as the corpus (the sweep
# over real files reads its copies that way).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
corpus="${DIFFERENTIAL_CORPUS:-$root/tests/differential}"
formats=("$@")
((${#formats[@]})) || formats=(properties hcl ini dotenv yaml)

packages=(openjdk-17-jdk-headless golang-go golang-github-hashicorp-hcl-dev python3 python3-dotenv python3-yaml)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "regenerate: missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  echo "regenerate: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's own tools, not whatever else PATH may hold.
python=/usr/bin/python3

cases() {  # the case files of a format, in name order
  find "$corpus/$1" -maxdepth 1 -type f -name "*.$2" | LC_ALL=C sort
}

for format in "${formats[@]}"; do
  case "$format" in
    properties)
      javac -d "$work/java" "$here/PropertiesReference.java"
      mapfile -t files < <(cases properties properties)
      java -cp "$work/java" PropertiesReference "${files[@]}"
      reference="OpenJDK $(java -version 2>&1 | sed -n 's/.*version "\([^"]*\)".*/\1/p') java.util.Properties"
      ;;
    hcl)
      # GOPATH mode over Debian's Go sources; no module download.
      mkdir -p "$work/go/src/hclreference"
      cp "$here/hcl_reference.go" "$work/go/src/hclreference/main.go"
      (cd "$work/go" && GO111MODULE=off GOPATH="$work/go:/usr/share/gocode" GOCACHE="$work/gocache" \
        GOFLAGS= go build -o "$work/hcl_reference" hclreference)
      mapfile -t files < <(cases hcl hcl)
      "$work/hcl_reference" "${files[@]}"
      reference="HCL v1 $(dpkg-query -W -f='${Version}' golang-github-hashicorp-hcl-dev), $(go version | cut -d' ' -f3)"
      ;;
    ini)
      mapfile -t files < <(cases ini ini)
      (cd "$here" && "$python" ini_reference.py "${files[@]}")
      reference="Python $("$python" -c 'import platform; print(platform.python_version())') configparser"
      ;;
    dotenv)
      mapfile -t files < <(cases dotenv env)
      (cd "$here" && "$python" dotenv_reference.py "${files[@]}")
      reference="python-dotenv $(dpkg-query -W -f='${Version}' python3-dotenv)"
      ;;
    yaml)
      mapfile -t files < <(cases yaml yaml)
      (cd "$here" && "$python" yaml_reference.py "${files[@]}")
      reference="PyYAML $(dpkg-query -W -f='${Version}' python3-yaml) yaml.safe_load"
      ;;
    *)
      echo "regenerate: unknown format $format (properties, hcl, ini, dotenv, yaml)" >&2
      exit 2
      ;;
  esac
  echo "$reference" >"$corpus/$format/REFERENCE"
  echo "regenerate: $format: ${#files[@]} cases from $reference"
done
