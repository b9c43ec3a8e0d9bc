#!/usr/bin/env bash
# The search's speed watch figure: ondrel's "bench" (one thread) and Debian's
# ethereal-chess's own "bench", measured in one run. Prints the nodes, the time and the
# nodes per second of both and the ratio of the speeds (above 1.0: ondrel searches more
# nodes per second). The two suites and searches differ: the ratio watches ondrel's
# speed over time on one machine, it does not rank the engines.
# usage: bench/bench_vs_ethereal.sh [build directory] [ondrel's bench depth, default 13]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
depth=${2:-13}
ondrel=$build/ondrel
ethereal=${ETHEREAL:-/usr/games/ethereal-chess}
[ -x "$ondrel" ] || { echo "no $ondrel: build the Release configuration first" >&2; exit 1; }
[ -x "$ethereal" ] || { echo "no $ethereal: apt-get install ethereal-chess" >&2; exit 1; }

# ondrel ends a search without a time limit when its input ends: the input stays open
# until the result line has come.
coproc ENGINE { "$ondrel" 2>/dev/null; }
echo "bench -d $depth -c 1" >&"${ENGINE[1]}"
ours=""
while IFS= read -r line <&"${ENGINE[0]}"; do
  case $line in "bench: depth: "*) ours=$line; break ;; esac
done
echo quit >&"${ENGINE[1]}"
wait "$ENGINE_PID" || true
[ -n "$ours" ] || { echo "no bench line from $ondrel" >&2; exit 1; }
# bench: depth: D; N nodes in S s, R nps.
read -r our_nodes our_seconds our_nps < <(sed -E 's/^bench: depth: [0-9]+; ([0-9]+) nodes in ([^ ]+) s, ([0-9]+) nps\.$/\1 \2 \3/' <<<"$ours")

theirs=$(echo quit | "$ethereal" bench 2>/dev/null)
their_ms=$(awk '/^Time *:/ {gsub("ms", "", $3); print $3}' <<<"$theirs")
their_nodes=$(awk '/^Nodes *:/ {print $3}' <<<"$theirs")
their_nps=$(awk '/^NPS *:/ {print $3}' <<<"$theirs")
[ -n "$their_nps" ] || { echo "no bench figures from $ethereal" >&2; exit 1; }

printf '%-16s %8s %14s %10s %12s\n' engine depth nodes seconds nps
printf '%-16s %8s %14s %10.3f %12s\n' ondrel "$depth" "$our_nodes" "$our_seconds" "$our_nps"
printf '%-16s %8s %14s %10.3f %12s\n' ethereal-chess own "$their_nodes" "$(awk "BEGIN {print $their_ms / 1000}")" "$their_nps"
awk "BEGIN {printf \"speed ratio ondrel / ethereal-chess: %.3f\n\", $our_nps / $their_nps}"
