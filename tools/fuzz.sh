#!/usr/bin/env bash
# Runs every libFuzzer harness of a build for a bounded time.
#   tools/fuzz.sh BUILD_DIR SECONDS [PARALLEL]
# PARALLEL harnesses run at a time (default 1), each for SECONDS.
# Each harness NAME_reader_fuzzer (or NAME_fuzzer) starts from a scratch copy of
# tests/fuzz/corpus/NAME/ and, for the hand-written readers, of the cases of
# tests/differential/NAME/ (properties for java_properties), so a run never
# changes the kept seeds. A crash, a
# sanitizer report, a leak, an escaped exception or an input slower than 10 s
# fails the run; the input that did it is left in BUILD_DIR/fuzz-artifacts/ and
# belongs in the corpus folder once fixed. The whole load (config_load) runs
# under tighter limits, with room for seeds of a few hundred kilobytes, and
# starts from the amplifying shapes at scale (BUILD_DIR/scale-seeds/) too: its
# cost follows the file's size in every shape, and a shape whose cost grows
# faster (keys far longer than the file, as deep maps of long names make)
# exceeds them.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ] || ! [[ $2 =~ ^[0-9]+$ ]] || ! [[ ${3:-1} =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS [PARALLEL]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
parallel=${3:-1}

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
# Kept in the build tree, so that one can be run alone: BUILD_DIR/config_load_fuzzer BUILD_DIR/scale-seeds/NAME
scale_seeds="$build/scale-seeds"
rm -rf "$scale_seeds"
python3 "$root/tests/fuzz/generate_seeds.py" "$scale_seeds"

# One harness from a scratch copy of its kept seeds; its summary line names
# executions and the coverage (edges) reached.
run_harness() {
  local fuzzer=$1 name format corpus log
  name=$(basename "$fuzzer")
  format=${name%_fuzzer}
  format=${format%_reader}
  corpus="$scratch/$name"
  mkdir -p "$corpus"
  if [ -d "$root/tests/fuzz/corpus/$format" ]; then
    cp -R "$root/tests/fuzz/corpus/$format/." "$corpus/"
  fi
  # The whole load also starts from every amplifying shape at scale, written
  # anew each run (tests/fuzz/generate_seeds.py).
  if [ "$name" = config_load_fuzzer ]; then
    cp "$scale_seeds"/* "$corpus/"
  fi
  # The hand-written readers also start from their differential corpus's cases.
  local differential="$root/tests/differential/${format#java_}"
  if [ -d "$differential" ]; then
    find "$differential" -maxdepth 1 -type f ! -name '*.expected' ! -name '*.differs' ! -name REFERENCE \
      -exec cp {} "$corpus/" \;
  fi
  log="$build/$name.log"
  local limits=(-timeout=10 -rss_limit_mb=2048) sanitizer=()
  if [ "$name" = config_load_fuzzer ]; then
    # The harness bounds each load's processor time itself; the wall-clock
    # limit only catches a hang, with room for harnesses sharing the cores.
    limits=(-timeout=10 -rss_limit_mb=768 -max_len=400000)
    # The memory bound is the load's: AddressSanitizer's quarantine of freed
    # blocks (256 MiB by default) would otherwise fill most of it after the
    # seeds the expansion limit refuses.
    sanitizer=("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32")
  fi
  if env "${sanitizer[@]}" "$fuzzer" "$corpus" -max_total_time="$seconds" "${limits[@]}" \
      -artifact_prefix="$artifacts/$name-" -print_final_stats=1 >"$log" 2>&1; then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
    echo "fuzz: $name: ${runs:-?} executions, ${cov:-?} edges covered in ${seconds} s, no failure"
  else
    echo "fuzz: $name FAILED (log: $log)" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

failed=0
running=0
for fuzzer in "${fuzzers[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_harness "$fuzzer" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
