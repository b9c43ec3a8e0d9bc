#!/usr/bin/env bash
# "movetime" beside a game clock, each command in both orders of its words (python-chess
# sends the clocks first, then "movetime"): milliseconds from "go" to "bestmove" of each
# engine, one after the other, through build/bench/reply_cost (each answer a ply further
# into a game). The think must end by the move time whatever the clock beside it, and a
# spent clock beside it answers at once.
# usage: bench/movetime_beside_clock.sh [build directory] [answers per command, default 5] [engine]...
#   engines by default: the build's ondrel and /usr/games/stockfish
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
repeat=${2:-5}
shift $(($# < 2 ? $# : 2))
engines=("$@")
[ ${#engines[@]} -gt 0 ] || engines=("$build/ondrel" /usr/games/stockfish)
[ -x "$build/bench/reply_cost" ] || { echo "no $build/bench/reply_cost: build the Release configuration first" >&2; exit 1; }

gos=(
  "go wtime 60000 btime 60000 movetime 100"
  "go movetime 100 wtime 60000 btime 60000"
  "go wtime 60000 btime 60000 winc 0 binc 0 movetime 100"
  "go movetime 100 winc 0 binc 0 wtime 60000 btime 60000"
  "go movetime 100 winc 2000 binc 2000"
  "go winc 2000 binc 2000 movetime 100"
  "go wtime 300000 btime 300000 movetime 500"
  "go movetime 500 wtime 300000 btime 300000"
  "go movetime 500 wtime 300000 btime 300000 winc 3000 binc 3000"
  "go wtime 300000 btime 300000 winc 3000 binc 3000 movetime 500"
  "go movetime 200 wtime -50 btime -50"
  "go wtime -50 btime -50 movetime 200"
)
args=()
for e in "${engines[@]}"; do args+=(--engine "$e"); done
for g in "${gos[@]}"; do args+=(--go "$g"); done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/reply_cost" "${args[@]}" --repeat "$repeat"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
