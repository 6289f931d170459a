#!/usr/bin/env bash
# Sets up, builds the sanitizer preset (clang: ASan, UBSan and libFuzzer coverage in one
# build), runs every test, then runs the fuzz targets for one shared time budget
# (DRAVO_FUZZ_SECONDS, default 200). Prints the time of each phase.
# A test that leaves a process or a temporary file behind fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests' python checks use the modules Debian installs (fontTools, cryptography):
# the system interpreter goes first, ahead of any other python3 on the path.
export PATH="/usr/bin:$PATH"
# The sanitizer runtime of Debian's clang takes a dynamic TLS block that happens to
# start at one offset of its page for one with the header glibc dropped in 2.25, and
# reads a range from it; its leak checker then crashes at a process's exit ("Tracer
# caught signal 11"). Its hook on __tls_get_addr stays off, in every child as well.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
jobs=$(nproc)
phases=()
phase() {  # phase NAME COMMAND...: runs the command and records its time
  local name=$1 start=$SECONDS
  shift
  "$@"
  local took=$((SECONDS - start))
  phases+=("$name $took s")
  echo "phase $name: $took s"
}

run_tests() {
  # Each run gets its own temporary folders; what is left in them, or any process
  # still carrying the run's token, was left behind by a test.
  local sandbox token status=0
  sandbox=$(mktemp -d /tmp/dravo-tests.XXXXXX)
  token="dravo-tests-$$-$RANDOM$RANDOM"
  mkdir -m 0700 "$sandbox/tmp" "$sandbox/run" "$sandbox/cache"
  TMPDIR="$sandbox/tmp" XDG_RUNTIME_DIR="$sandbox/run" XDG_CACHE_HOME="$sandbox/cache" DRAVO_TEST_RUN="$token" \
    ctest --preset debug -j "$jobs" --timeout 900 || status=$?
  local stray=()
  for env in /proc/[0-9]*/environ; do
    if grep -qsz "^DRAVO_TEST_RUN=$token\$" "$env"; then
      pid=${env#/proc/}; pid=${pid%/environ}
      stray+=("$pid $(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)")
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
  if [ ${#stray[@]} -gt 0 ]; then
    echo "tests left processes running:"; printf '  %s\n' "${stray[@]}"; status=1
  fi
  # The private temporary folder itself may stay behind, empty.
  local left
  left=$(find "$sandbox/tmp" "$sandbox/run" -mindepth 1 \
           ! -path "$sandbox/tmp/Dravo-$(id -u)" ! -path "$sandbox/run/Dravo" | head -20)
  if [ -n "$left" ]; then
    echo "tests left temporary files behind:"; echo "$left" | sed 's/^/  /'; status=1
  fi
  rm -rf "$sandbox"
  return $status
}

phase set-up bash scripts/setup.sh
phase configure cmake --preset debug
phase build cmake --build --preset debug -j "$jobs"
phase tests run_tests
phase fuzzing bash scripts/fuzz.sh "${DRAVO_FUZZ_SECONDS:-200}"
echo "phase times: $(IFS=,; echo "${phases[*]}" | sed 's/,/, /g')"
