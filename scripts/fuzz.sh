#!/usr/bin/env bash
# Runs every libFuzzer target of the sanitizer build (build/debug): first over its
# seed corpus, then for its share of one time budget.
#   scripts/fuzz.sh [TOTAL_SECONDS] [TARGET ...]
# TOTAL_SECONDS (default 300) is the phase's wall time: the targets run side by side,
# one a core (at most eight at once, one for every 2 GiB free), and share it, at least
# 5 s each; name targets to give them the whole budget, e.g.
# `scripts/fuzz.sh 3600 fuzz_package`.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-300}
shift || true
build=build/debug
[ -f "$build/build.ninja" ] || cmake --preset debug >/dev/null
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u | tr '\n' ' ')
fi
[ -n "${targets// /}" ] || { echo "no fuzz targets"; exit 0; }
# shellcheck disable=SC2086
cmake --build --preset debug -j "$(nproc)" --target $targets >/dev/null
set -- $targets
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
# ... and no more than one for every 2 GiB the machine has free.
mem_jobs=$(awk '/^MemAvailable:/ { n = int($2 / 2097152); print (n < 1 ? 1 : n) }' /proc/meminfo)
[ "$jobs" -le "$mem_jobs" ] || jobs=$mem_jobs
[ "$jobs" -le $# ] || jobs=$#
share=$(( total * jobs / $# ))
[ "$share" -ge 5 ] || share=5
mkdir -p "$build/fuzz-artifacts"
# The test programs' leak suppressions (fontconfig's configuration) hold for the targets too.
export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export build share
run_target() {
  local name=$1 f="$build/bin/$1" corpus_src work log
  corpus_src=$(find . -path ./build -prune -o -type d -name "$name" -path '*corpus*' -print | head -1)
  work=$(mktemp -d)
  log="$work.log"
  [ -n "$corpus_src" ] && cp -r "$corpus_src"/. "$work"/
  local opts=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$build/fuzz-artifacts/$name-")
  # libFuzzer runs every seed first, then new inputs for the target's share of the budget.
  if ! "$f" "${opts[@]}" -max_total_time="$share" "$work" >"$log" 2>&1; then
    # One report at a time, whole, however many targets run beside it.
    { flock 9; tail -60 "$log"; echo "fuzz target $name failed"; } 9>>"$build/fuzz-artifacts/.report-lock"
    rm -rf "$work" "$log"
    return 1
  fi
  echo "$name (${share}s): $(tail -1 "$log")"
  rm -rf "$work" "$log"
}
export -f run_target
printf '%s\n' "$@" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {} || exit 1
