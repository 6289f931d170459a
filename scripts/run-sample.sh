#!/usr/bin/env bash
# The main command: installs the packages, builds the job runner and what it
# needs (release preset), then converts a sample picture into a QUIR book with
# `JobRunner -j <job file>` and says where the book is (scripts/sample-job.sh).
#
#   scripts/run-sample.sh [<output folder>]     default: build/sample
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target JobRunner quir_schemas settings_data
bash scripts/sample-job.sh build/release/bin "${1:-build/sample}"
