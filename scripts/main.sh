#!/usr/bin/env bash
# Builds everything, then runs the project's runner with the project's engine, ondrel,
# on the suite the project ships.
#   scripts/main.sh [--engine PATH] [kovalt options ...]
# --engine names another UCI engine (stockfish, for instance); every other argument
# goes to kovalt (--depth, --movetime, --verbose, --MEA ...). Without a limit the
# search goes to depth 8.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
engine=build/ondrel
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --engine|-e) engine="$2"; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
limit=(--depth 8)
for a in "${args[@]+"${args[@]}"}"; do
  case "$a" in --depth|-d|--movetime|-t|--nodes|-n) limit=() ;; esac
done
exec build/kovalt --engine "$engine" --file suites/kovalt.epd "${limit[@]+"${limit[@]}"}" "${args[@]+"${args[@]}"}"
