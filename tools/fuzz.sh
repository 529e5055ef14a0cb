#!/usr/bin/env bash
# Runs every libFuzzer harness of a build for a bounded time.
#   tools/fuzz.sh BUILD_DIR SECONDS
# Each harness NAME_reader_fuzzer (or NAME_fuzzer) starts from a scratch copy of
# tests/fuzz/corpus/NAME/, so a run never changes the kept seeds. A crash, a
# sanitizer report, a leak, an escaped exception or an input slower than 10 s
# fails the run; the input that did it is left in BUILD_DIR/fuzz-artifacts/ and
# belongs in the corpus folder once fixed.
set -euo pipefail

if [ $# -ne 2 ] || ! [[ $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2

shopt -s nullglob
fuzzers=("$build"/*_fuzzer)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz: no *_fuzzer programs in $build" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

failed=0
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  format=${name%_fuzzer}
  format=${format%_reader}
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  if [ -d "$root/tests/fuzz/corpus/$format" ]; then
    cp -R "$root/tests/fuzz/corpus/$format/." "$corpus/"
  fi
  log="$build/$name.log"
  if "$fuzzer" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/$name-" -print_final_stats=1 >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz: $name: ${runs:-?} executions in ${seconds} s, no failure"
  else
    echo "fuzz: $name FAILED (log: $log)" >&2
    tail -n 40 "$log" >&2
    failed=1
  fi
done
exit $failed
