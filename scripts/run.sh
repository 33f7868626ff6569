#!/usr/bin/env bash
# Builds the program (release) and starts the window. Arguments go to the program (e.g. -top).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset release -DVORBEL_BUILD_TESTS=OFF -DVORBEL_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release --target vorbel
exec build/release/src/gui/vorbel "$@"
