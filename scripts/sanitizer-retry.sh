#!/bin/bash
# Runs one test program of the sanitizer build. The leak checker's own
# stop-the-world tracer can crash at a process's exit on some kernels ("Tracer
# caught signal 11", "LeakSanitizer has encountered a fatal error") after
# everything passed: a fault of the sanitizer runtime, not of the code under
# test. Then, and only then, the program runs once more; any other failure
# stands.
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" <<<"$output" &&
   grep -q "Tracer caught signal" <<<"$output"; then
  echo "-- the leak checker's tracer crashed; running the program once more --"
  "$@"
  status=$?
fi
exit "$status"
