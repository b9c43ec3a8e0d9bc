#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them.
#   scripts/fuzz.sh [seconds per target, default 15] [target ...]   (default: every target)
# Any crash or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
each=${1:-15}
shift || true
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVALT_NATIVE=OFF \
  -DKOVALT_TESTS=ON -DKOVALT_BENCH=OFF -DKOVALT_TOOLS=OFF -DKOVALT_FUZZ=ON -DKOVALT_WERROR=ON -DKOVALT_SANITIZE=address,undefined >/dev/null
if [ $# -gt 0 ]; then
  fuzzers="$*"
else
  fuzzers=$(find tests/fuzz -maxdepth 1 -name '*_fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
fi
[ -n "$fuzzers" ] || { echo "no fuzz targets"; exit 0; }
cmake --build build-fuzz --target $fuzzers
for f in $fuzzers; do
  corpus=build-fuzz/corpus-$f; mkdir -p "$corpus"
  seeds=tests/fuzz/${f%_fuzz}.seeds
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzzing $f for ${each}s"
  if ! (cd build-fuzz && "./tests/$f" -max_total_time="$each" -max_len=512 "corpus-$f" >"$f.log" 2>&1); then
    tail -n 60 "build-fuzz/$f.log"; exit 1
  fi
  tail -n 1 "build-fuzz/$f.log"
done
