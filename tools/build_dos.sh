#!/usr/bin/env bash
# Builds the DOS programs: build-dos/bin/TAGWRITE.EXE and TWCONFIG.EXE (and the
# DOS tests' helpers in build-dos/test-bin/). Needs g++-multilib and binutils.
# With --release also the BBS release build-dos/release/TAGWRIGH.ZIP (needs zip).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S platform/dos -B build-dos -G Ninja >/dev/null
cmake --build build-dos
if [ "${1:-}" = --release ]; then
  cmake --build build-dos --target release
  echo "build-dos/release/TAGWRIGH.ZIP"
fi
