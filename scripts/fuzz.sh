#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
cmake --preset fuzz >/dev/null
targets=$(ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
[ -n "$targets" ] || { echo "no fuzz targets"; exit 0; }
# shellcheck disable=SC2086
cmake --build --preset fuzz -j "$(nproc)" --target $targets
shopt -s nullglob
for f in build/fuzz/bin/fuzz_*; do
  name=$(basename "$f")
  corpus_src=$(find . -path ./build -prune -o -type d -name "$name" -path '*corpus*' -print | head -1)
  work=$(mktemp -d)
  [ -n "$corpus_src" ] && cp -r "$corpus_src"/. "$work"/
  echo "fuzzing $name for ${seconds}s"
  log="$work.log"
  mkdir -p build/fuzz/artifacts
  if ! "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="build/fuzz/artifacts/$name-" "$work" >"$log" 2>&1; then
    tail -60 "$log"; echo "fuzz target $name failed"; rm -rf "$work" "$log"; exit 1
  fi
  tail -1 "$log"
  rm -rf "$work" "$log"
done
