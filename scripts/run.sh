#!/usr/bin/env bash
# Builds the program (release) and starts the window. Arguments go to the program (e.g. -top).
# It builds in a folder of its own, so that it never reconfigures the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset release -B build/app -DVORBEL_BUILD_TESTS=OFF -DVORBEL_BUILD_BENCH=OFF >/dev/null
cmake --build build/app --target vorbel
exec build/app/src/gui/vorbel "$@"
