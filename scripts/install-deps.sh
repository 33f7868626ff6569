#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
# Safe to run again: packages already present are left alone.
#   scripts/install-deps.sh run    build tools and Qt, for building and starting the program
#   scripts/install-deps.sh test   the above, plus the test frameworks and the real test peers
#   scripts/install-deps.sh bench  the above, plus the other masters of the comparisons (mbpoll)
#                                  and taskset for placing them on CPUs
set -euo pipefail

# qt6-translations-l10n: the Russian texts of Qt's own buttons and dialogs (Yes/No, the file
# dialog), which the window loads for its Russian interface.
run_packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-translations-l10n libssl-dev)
# python3-pymodbus only recommends the serial modules that its server imports, and
# --no-install-recommends leaves them out. tshark reads the captures the program writes.
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  python3-pymodbus python3-serial python3-serial-asyncio libmodbus-dev socat xvfb xauth procps
  tshark openssl)

bench_packages=(mbpoll util-linux)

mode=${1:-test}
wanted=("${run_packages[@]}")
if [[ "$mode" == "test" || "$mode" == "bench" ]]; then
  wanted+=("${test_packages[@]}")
fi
if [[ "$mode" == "bench" ]]; then
  wanted+=("${bench_packages[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  # wireshark-common asks whether users other than root may capture; the tests only read files.
  echo "wireshark-common wireshark-common/install-setuid boolean false" |
    "${sudo_cmd[@]}" debconf-set-selections
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

# A package can be installed and its peer still not start (a module that a package only
# recommends): every test peer is tried here, so that a missing piece is named before the build.
if [[ "$mode" == "test" || "$mode" == "bench" ]]; then
  bash "$(dirname "$0")/check-peers.sh"
fi
