#!/usr/bin/env bash
# Lines the runner does not send to the engine, thousands of them before one position:
# the wall time of the whole run and its status, against an engine with a large Hash.
# Such a line must cost the engine nothing, so every run should take about as long as
# the position alone (the first row). Two kinds of padding: '#' comments alone, and
# comments, blank lines and FENs that do not read in turn (each of those is reported on
# standard error, which is counted here and dropped).
# usage: bench/unsent_lines.sh [runner, default build/kovalt] [engine, default /usr/games/stockfish]
#                              [hash MB, default 256] [line counts..., default 2000 4500]
# Another runner (a build of an earlier commit) gives the figures before a change.
set -euo pipefail
cd "$(dirname "$0")/.."
runner=${1:-build/kovalt}
engine=${2:-/usr/games/stockfish}
hash=${3:-256}
shift $(($# < 3 ? $# : 3))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2000 4500)
[ -x "$runner" ] || { echo "no runner $runner: build the Release configuration first" >&2; exit 1; }
command -v "$engine" >/dev/null || { echo "no engine $engine" >&2; exit 1; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# One position of the tactical suite, searched to a fixed depth so that every run asks
# the engine for the same work.
position=$(grep -m 1 -v '^#' suites/tactics.epd)
unreadable='4k3/8/8/8/8/8/8/4K3 w - e6 bm Kd2; id "en-passant square with no pawn to take";'

pad() {  # pad <kind> <count>
  local i
  for ((i = 0; i < $2; ++i)); do
    if [ "$1" = comments ]; then
      echo "# a position left out"
    else
      case $((i % 3)) in
        0) echo "# a position left out" ;;
        1) echo ;;
        2) echo "$unreadable" ;;
      esac
    fi
  done
}

echo "runner: $runner; engine: $engine; Hash $hash MB; -d 10 on $(sed 's/.*id "\([^"]*\)".*/\1/' <<<"$position")"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %7s %10s %7s %15s\n' padding lines seconds status "stderr lines"
run() {  # run <kind> <count>
  local file="$dir/$1-$2.epd" start end status=0
  { pad "$1" "$2"; echo "$position"; } >"$file"
  start=$(date +%s.%N)
  "$runner" -e "$engine" -f "$file" -d 10 -H "$hash" >"$dir/out" 2>"$dir/err" || status=$?
  end=$(date +%s.%N)
  printf '%-10s %7d %10.2f %7d %15d\n' "$1" "$2" "$(echo "$end - $start" | bc)" "$status" "$(wc -l <"$dir/err")"
  if [ "$status" -ne 0 ]; then sed 's/^/    /' "$dir/err" | grep -v 'Bad FEN\|^    4k3\|^    -*^\|neither sent' | tail -n 2; fi
}
# A first run reads the engine and its network from the disk; the rows compare warm runs.
run none 0 >/dev/null
run none 0
for n in "${counts[@]}"; do
  run comments "$n"
  run mixed "$n"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
