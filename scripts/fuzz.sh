#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (seconds, default 60
# in all, shared between the targets). Any crash or sanitizer report fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
total=${1:-60}
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVALT_NATIVE=OFF \
  -DKOVALT_TESTS=ON -DKOVALT_BENCH=OFF -DKOVALT_FUZZ=ON -DKOVALT_SANITIZE=address,undefined >/dev/null
fuzzers=$(find tests/fuzz -maxdepth 1 -name '*_fuzz.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
[ -n "$fuzzers" ] || { echo "no fuzz targets"; exit 0; }
cmake --build build-fuzz --target $fuzzers
n=$(echo "$fuzzers" | wc -w)
each=$(( total / n )); [ "$each" -ge 5 ] || each=5
for f in $fuzzers; do
  corpus=build-fuzz/corpus-$f; mkdir -p "$corpus"
  seeds=tests/fuzz/${f%_fuzz}.seeds
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "fuzzing $f for ${each}s"
  if ! (cd build-fuzz && "./tests/$f" -max_total_time="$each" -max_len=512 "corpus-$f" >"$f.log" 2>&1); then
    tail -n 60 "build-fuzz/$f.log"; exit 1
  fi
  tail -n 2 "build-fuzz/$f.log"
done
