#!/bin/bash
# Runs the libFuzzer programs of a fuzz build: each for SECONDS, at most JOBS at a time.
#   fuzz/run.sh BUILD_DIR SECONDS [TARGET] [JOBS]
# Each target fuzzes a working corpus in BUILD_DIR/fuzz-corpus/<target>/, started from
# fuzz/corpus/<target>/ and fuzz/regressions/<target>/; crashes, leaks, timeouts and
# out-of-memory inputs go to fuzz-findings/<target>/ with the run's log (<target>.log).
set -eu
build=$1
seconds=$2
only=${3:-}
jobs=${4:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
findings=$source_dir/fuzz-findings

run_one() {
  name=$1
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus" "$findings/$name"
  seeds=""
  for dir in "$source_dir/fuzz/corpus/$name" "$source_dir/fuzz/regressions/$name"; do
    [ -d "$dir" ] && seeds="$seeds $dir"
  done
  # -fork keeps fuzzing after a finding, so that one fault does not end the whole run.
  "$build/fuzz/fuzz-$name" "$corpus" $seeds -max_total_time="$seconds" -fork=1 -ignore_crashes=1 \
    -ignore_timeouts=1 -ignore_ooms=1 -timeout=20 -rss_limit_mb=2048 -max_len=1048576 \
    -artifact_prefix="$findings/$name/" >"$findings/$name.log" 2>&1 || true
  found=$(find "$findings/$name" -type f | wc -l)
  # The fork mode's status lines start "#<executions>: cov: ...".
  execs=$(grep -oE '^#[0-9]+' "$findings/$name.log" | tail -1 | tr -d '#' || true)
  echo "$name: ${execs:-0} executions, $found finding(s); log $findings/$name.log"
}

targets=""
for program in "$build"/fuzz/fuzz-*; do
  name=${program##*/fuzz-}
  if [ -z "$only" ] || [ "$only" = "$name" ]; then targets="$targets $name"; fi
done
[ -n "$targets" ] || { echo "no fuzz target ${only:-at all} in $build/fuzz" >&2; exit 1; }

mkdir -p "$findings"
running=0
for name in $targets; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n 2>/dev/null || wait
    running=$((running - 1))
  fi
done
wait
