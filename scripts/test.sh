#!/usr/bin/env bash
# Builds everything and runs every test: unit, integration against real peers, window tests
# on the offscreen platform, a one-shot pass of each benchmark, a short run of each fuzz target;
# the whole suite once more with AddressSanitizer and UndefinedBehaviorSanitizer, and the tests
# that run threads of their own with ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# A short bounded run of every fuzz target from its seeds (fuzz/README.md has the long campaign).
bash scripts/fuzz-smoke.sh

cmake --preset debug -DVORBEL_BUILD_TESTS=ON -DVORBEL_BUILD_BENCH=ON >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs" --timeout 600

# Qt is configured for the serial tests on its event loop, but the window is not built: Qt's own
# threads there (its thread pool, the test watchdog) hand over under locks that ThreadSanitizer
# cannot see into, since Qt is not built with it.
cmake --preset tsan -DVORBEL_BUILD_TESTS=ON -DVORBEL_BUILD_GUI=ON >/dev/null
# The executables of the tests that run threads of their own; CTest knows them by their label.
cmake --build --preset tsan -j "$jobs" --target vorbel_threaded_tests
ctest --preset tsan -j "$jobs" --timeout 600 -L threaded

cmake --preset release -DVORBEL_BUILD_TESTS=ON -DVORBEL_BUILD_BENCH=ON >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs" --timeout 300
