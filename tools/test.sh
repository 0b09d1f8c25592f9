#!/usr/bin/env bash
# Builds and runs every test: once as built, once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/). Installs first what the tests need
# on top of the programs' packages (.ci/packages-test).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_packages.sh .ci/packages .ci/packages-test
jobs=$(nproc)
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
tools/build_dos.sh
tools/check_oldest_headers.sh
ctest --test-dir build --output-on-failure -j "$jobs"
cmake -S . -B build-sanitize -G Ninja -DTAGWRIGHT_SANITIZE=ON >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE no-sanitize
# Smoke fuzzing: each libFuzzer target a short while from its seeds (build-fuzz/).
if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /tmp/tagwright-fuzz-probe.$$ >/dev/null 2>&1; then
  rm -f /tmp/tagwright-fuzz-probe.$$
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTAGWRIGHT_FUZZ=ON >/dev/null
  cmake --build build-fuzz
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs" -L fuzz
else
  rm -f /tmp/tagwright-fuzz-probe.$$
  echo "tools/test.sh: clang++ with libFuzzer is missing (install clang and libclang-rt-14-dev): fuzzing skipped"
fi
