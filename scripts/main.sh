#!/usr/bin/env bash
# Builds everything, then tests Debian's stockfish on the suite the project ships.
# Extra arguments go to kovalt (for instance --verbose or --MEA).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
exec build/kovalt --engine stockfish --file suites/kovalt.epd --depth 12 "$@"
