#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
shopt -s nullglob
for f in build/fuzz/bin/fuzz_*; do
  name=$(basename "$f")
  corpus_src=$(find . -path ./build -prune -o -type d -name "$name" -path '*corpus*' -print | head -1)
  work=$(mktemp -d)
  [ -n "$corpus_src" ] && cp -r "$corpus_src"/. "$work"/
  echo "fuzzing $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$work" 2>&1 | tail -3
  rm -rf "$work"
done
