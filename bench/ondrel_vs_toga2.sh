#!/usr/bin/env bash
# Builds ondrel and plays it against Debian's toga2 from a few openings at a short
# clock, checking for protocol errors, illegal moves and time forfeits (not a test).
#   bench/ondrel_vs_toga2.sh [rounds, default 1] [base ms, default 4000] [increment ms, default 50]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target ondrel ondrel_vs_peer
exec build/bench/ondrel_vs_peer build/ondrel /usr/games/toga2 "${1:-1}" "${2:-4000}" "${3:-50}"
