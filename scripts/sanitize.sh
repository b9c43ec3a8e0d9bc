#!/usr/bin/env bash
# The unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer, then the
# threaded tests under ThreadSanitizer. Tests named *Slow* are left out of both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVALT_NATIVE=OFF \
  -DKOVALT_BENCH=OFF -DKOVALT_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -E Slow
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVALT_NATIVE=OFF \
  -DKOVALT_BENCH=OFF -DKOVALT_SANITIZE=thread >/dev/null
cmake --build build-tsan
# ThreadSanitizer is meant for the tests that start threads; they carry "Thread" in their name.
selected=$(ctest --test-dir build-tsan -N -R Thread -E Slow)
if grep -q 'Test *#' <<<"$selected"; then
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R Thread -E Slow
fi
