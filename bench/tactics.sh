#!/usr/bin/env bash
# Tactical sharpness: the runner kovalt on the project's tactical suite with ondrel and
# Debian's stockfish and ethereal-chess, one thread and 64 MB each, the three runs side
# by side (three cores busy) or, with --serial, one after another (one core busy).
# Prints one line per engine: positions solved / total, percentage, mates found, the
# mean depth and the speed, then the ids of the positions each engine missed; each
# engine's whole output is kept.
# usage: bench/tactics.sh [--serial] [seconds per move, default 1] [suite, default suites/tactics.epd]
set -euo pipefail
cd "$(dirname "$0")/.."
serial=0
if [ "${1:-}" = --serial ]; then serial=1; shift; fi
movetime=${1:-1}
suite=${2:-suites/tactics.epd}
build=${BUILD:-build}
engines=("$build/ondrel" "${STOCKFISH:-/usr/games/stockfish}" "${ETHEREAL:-/usr/games/ethereal-chess}")
for program in "$build/kovalt" "${engines[@]}"; do
  [ -x "$program" ] || { echo "no $program: build the Release configuration or install the engine" >&2; exit 1; }
done
[ -r "$suite" ] || { echo "no $suite" >&2; exit 1; }

logs=${LOGS:-data/tactics-$(date -u +%Y%m%d-%H%M%S)}
mkdir -p "$logs"
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $movetime s a move, $suite; logs in $logs"

run() {  # engine, log
  nice "$build/kovalt" --engine "$1" --file "$suite" --movetime "$movetime" --hash 64 --cpu 1 >"$2" 2>&1
}
pids=()
for engine in "${engines[@]}"; do
  log=$logs/$(basename "$engine").log
  if [ $serial = 1 ]; then run "$engine" "$log"; else run "$engine" "$log" & pids+=($!); fi
done
status=0
for pid in "${pids[@]+"${pids[@]}"}"; do wait "$pid" || status=1; done

# epd:  S best moves found / N problems (P%); [M mates found / K problems (Q%);] X nodes in T s (R nps), depth = D, locktime = L s
printf '%-16s %-24s %10s %10s %8s %10s %12s\n' engine name solved percent mates depth "k nodes/s"
for engine in "${engines[@]}"; do
  log=$logs/$(basename "$engine").log
  name=$(sed -n 's/^\(.*\) used for analysis$/\1/p' "$log" | head -1)
  summary=$(grep '^epd:' "$log" | tail -1 || true)
  if [ -z "$summary" ]; then
    printf '%-16s %-24s %s\n' "$(basename "$engine")" "${name:-?}" "no summary: see $log"; status=1; continue
  fi
  solved=$(sed -E 's/^epd: +([0-9]+) best moves found \/ ([0-9]+) problems \(([0-9.]+)%\).*/\1\/\2 \3%/' <<<"$summary")
  mates=$(sed -nE 's/.* ([0-9]+) mates found \/ ([0-9]+) problems.*/\1\/\2/p' <<<"$summary")
  depth=$(sed -E 's/.*depth = ([0-9.]+).*/\1/' <<<"$summary")
  nps=$(sed -E 's/.*\(([0-9]+) nps\).*/\1/' <<<"$summary")
  printf '%-16s %-24s %10s %10s %8s %10s %12s\n' "$(basename "$engine")" "${name:-?}" "${solved% *}" "${solved#* }" \
    "${mates:--}" "$depth" "$((nps / 1000))"
done

# The result lines come in the order of the suite's position lines: "found MOVE; expected = [...]: ...".
for engine in "${engines[@]}"; do
  log=$logs/$(basename "$engine").log
  missed=$(awk -v suite="$suite" '
    BEGIN { while ((getline line < suite) > 0) if (line != "" && line !~ /^#/) {
              n++; id[n] = line; sub(/.* id "/, "", id[n]); sub(/".*/, "", id[n]); sub(/^kovalt\.tactics\./, "", id[n]) } }
    /^found / { k++; move = $2; sub(/;$/, "", move); list = $0; sub(/^[^[]*\[/, "", list); sub(/\].*/, "", list)
                if (index(list, "\"" move "\"") == 0) out = out " " id[k] }
    END { print out }' "$log")
  echo "$(basename "$engine") missed:${missed:- none}"
done
exit $status
