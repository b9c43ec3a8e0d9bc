#!/usr/bin/env bash
# The tests again under AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded
# ones (CTest label "threads") under ThreadSanitizer. Tests labelled "slow" are left out
# of both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOVALT_NATIVE=OFF \
  -DKOVALT_BENCH=OFF -DKOVALT_TOOLS=OFF -DKOVALT_WERROR=ON -DKOVALT_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE slow
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVALT_NATIVE=OFF \
  -DKOVALT_BENCH=OFF -DKOVALT_TOOLS=OFF -DKOVALT_WERROR=ON -DKOVALT_SANITIZE=thread >/dev/null
cmake --build build-tsan
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L threads -LE slow
