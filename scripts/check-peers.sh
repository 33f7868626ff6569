#!/usr/bin/env bash
# Proves that every test peer can start on this machine: each Python peer is loaded with the
# interpreter the tests run it with (its imports run, its main does not), and the programs and
# libraries that the other peers need answer. Prints what is missing and exits 1 when anything is.
#   scripts/check-peers.sh
set -uo pipefail
cd "$(dirname "$0")/.."

# The tests run the peers with Debian's interpreter: a python3 earlier on PATH may not see
# Debian's Python packages.
python=/usr/bin/python3
failed=0

fail() {
  echo "check-peers: $1" >&2
  failed=1
}

if [[ ! -x "$python" ]]; then
  fail "$python is missing (Debian package python3)"
else
  for peer in tests/peers/*.py; do
    if ! output=$("$python" -c 'import runpy, sys; runpy.run_path(sys.argv[1], run_name="check")' \
      "$peer" 2>&1); then
      fail "$peer does not start with $python: $(tail -n 1 <<<"$output")"
    fi
  done
fi
command -v socat >/dev/null || fail "socat is missing (Debian package socat)"
command -v openssl >/dev/null || fail "openssl is missing (Debian package openssl)"
tshark -v >/dev/null 2>&1 || fail "tshark does not run (Debian package tshark)"
pkg-config --exists libmodbus 2>/dev/null ||
  fail "libmodbus is not found by pkg-config (Debian package libmodbus-dev)"

if [[ $failed -ne 0 ]]; then
  echo "check-peers: the tests need every peer; install what is named above" >&2
  exit 1
fi
