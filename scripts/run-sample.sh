#!/usr/bin/env bash
# Sets up and builds the suite (release preset).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
echo "Built into build/release/bin"
