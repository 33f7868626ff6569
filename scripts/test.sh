#!/usr/bin/env bash
# Builds everything and runs every test: unit, integration against real peers, window tests
# on the offscreen platform, and a one-shot pass of each benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

# A short bounded run of every fuzz target from its seeds (fuzz/README.md has the long campaign).
bash scripts/fuzz-smoke.sh

jobs=$(nproc)
cmake --preset release -DVORBEL_BUILD_TESTS=ON -DVORBEL_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset release -j "$jobs" --timeout 300
