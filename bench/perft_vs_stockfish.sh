#!/usr/bin/env bash
# Bulk perft speed of build/bench/perft against Debian's stockfish ("go perft N", one
# thread) on the same positions, in one run. Prints leaves per second of both and the
# ratio ours / stockfish (above 1.0: ours is faster).
# usage: bench/perft_vs_stockfish.sh [build directory] [runs per measurement, best kept]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
perft=$build/bench/perft
stockfish=${STOCKFISH:-/usr/games/stockfish}
[ -x "$perft" ] || { echo "no $perft: build the Release configuration first" >&2; exit 1; }
[ -x "$stockfish" ] || { echo "no $stockfish: apt-get install stockfish" >&2; exit 1; }

positions=(
  "start position|6|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "Quillomb|5|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
)

now() { date +%s%N; }

# Seconds that stockfish needs for "go perft <depth>", its start-up and the tiny
# depth-1 run subtracted; echoes "<seconds> <leaves>".
stockfish_perft() {
  local fen=$1 depth=$2 best="" leaves="" base=""
  for ((i = 0; i < runs; i++)); do
    local t0 t1 t2 out
    t0=$(now)
    printf 'setoption name Threads value 1\nposition fen %s\ngo perft 1\nquit\n' "$fen" | "$stockfish" >/dev/null
    t1=$(now)
    out=$(printf 'setoption name Threads value 1\nposition fen %s\ngo perft %s\nquit\n' "$fen" "$depth" | "$stockfish")
    t2=$(now)
    leaves=$(echo "$out" | awk '/^Nodes searched/ {print $3}')
    local s=$(( (t2 - t1) - (t1 - t0) ))
    if [ -z "$best" ] || [ "$s" -lt "$best" ]; then best=$s; fi
  done
  awk -v ns="$best" -v n="$leaves" 'BEGIN { printf "%.3f %s\n", ns / 1e9, n }'
}

# echoes "<seconds> <leaves>" for our perft program, best of the runs.
our_perft() {
  local fen=$1 depth=$2 best="" leaves=""
  for ((i = 0; i < runs; i++)); do
    local out s
    out=$("$perft" "$depth" $fen)
    leaves=$(echo "$out" | awk '{print $3}')
    s=$(echo "$out" | awk '{print $5}')
    if [ -z "$best" ] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$s; fi
  done
  echo "$best $leaves"
}

printf '%-16s %5s %12s %9s %14s %9s %14s %7s\n' position depth leaves ours/s ours/leaves/s sf/s sf/leaves/s ratio
for p in "${positions[@]}"; do
  IFS='|' read -r name depth fen <<<"$p"
  read -r os on < <(our_perft "$fen" "$depth")
  read -r ss sn < <(stockfish_perft "$fen" "$depth")
  [ "$on" = "$sn" ] || echo "warning: leaf counts differ for $name: $on against $sn" >&2
  awk -v name="$name" -v d="$depth" -v n="$on" -v os="$os" -v ss="$ss" 'BEGIN {
    ol = n / os; sl = n / ss;
    printf "%-16s %5d %12d %9.3f %14.0f %9.3f %14.0f %7.2f\n", name, d, n, os, ol, ss, sl, ol / sl }'
done
