#!/usr/bin/env bash
# Sets up, builds the sanitizer preset and runs every test; then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tests' python checks use the modules Debian installs (fontTools, cryptography):
# the system interpreter goes first, ahead of any other python3 on the path.
export PATH="/usr/bin:$PATH"
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset debug
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"
bash scripts/fuzz.sh "${DRAVO_FUZZ_SECONDS:-20}"
