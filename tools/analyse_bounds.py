#!/usr/bin/python3
"""What python-chess's analyse() makes of engines' last words, engines side by side.

For each position and limit, each engine (one thread, 16 MB of hash, a new game) is
asked once through `SimpleEngine.analysis()`, which hands over every info line the
engine writes as analyse() reads it, and then gives the same merged result that
analyse() returns. Printed per engine (scores for the side to move): analyse()'s score and the bound flags it holds
(python-chess keeps a flag once any line has set it), the last scored info line as the
engine wrote it, how many lines carried a score at all and how many of them a bound
mark, and the best move.

  PYTHONPATH=../shared/python-chess tools/analyse_bounds.py \\
      [--engine build/ondrel] [--engine /usr/games/stockfish] [--case "FEN|nodes=88000"]

Without --case the two positions of the bound report are run: a mate in 3 found at
depth 12 (`go nodes 88000`) and a rook ending (`go movetime 3000`).
"""
import argparse
import logging
import sys

try:
    import chess
    import chess.engine
except ImportError:
    sys.exit("python-chess is needed: PYTHONPATH=../shared/python-chess")

OPTIONS = {"Threads": 1, "Hash": 16}
CASES = [
    "8/8/8/6K1/8/8/1Q6/4k3 w - - 0 1|nodes=88000",
    "1k6/5RP1/1P6/1K6/6r1/8/8/8 w - - 0 1|time=3",
]


def limit_of(text):
    key, value = text.split("=")
    return chess.engine.Limit(**{key: float(value) if key == "time" else int(value)})


def score_text(info):
    if "score" not in info:
        return "-"
    text = str(info["score"].relative)  # the side to move's view, as the engine gives it
    for mark in ("lowerbound", "upperbound"):
        if info.get(mark):
            text += " " + mark
    return text


def run(path, fen, limit):
    engine = chess.engine.SimpleEngine.popen_uci(path)
    try:
        engine.configure({k: v for k, v in OPTIONS.items() if k in engine.options})
        board = chess.Board(fen)
        scored = marked = 0
        last = {}
        with engine.analysis(board, limit, game=object()) as analysis:
            for info in analysis:
                if "score" not in info:
                    continue
                scored += 1
                marked += bool(info.get("lowerbound") or info.get("upperbound"))
                last = info
            merged = analysis.info
            best = analysis.wait().move
        return merged, last, scored, marked, best
    finally:
        engine.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", action="append", help="engine path (repeatable)")
    parser.add_argument("--case", action="append", help='"FEN|nodes=N", "FEN|time=S" or "FEN|depth=D"')
    args = parser.parse_args()
    engines = args.engine or ["build/ondrel", "/usr/games/stockfish"]
    logging.getLogger("chess.engine").setLevel(logging.ERROR)
    print("| position | limit | engine | analyse() score | last scored line | scored lines (marked) | move |")
    print("|---|---|---|---|---|---|---|")
    for case in args.case or CASES:
        fen, limit = case.split("|")
        for path in engines:
            merged, last, scored, marked, best = run(path, fen, limit_of(limit))
            last_text = f"{score_text(last)} at depth {last.get('depth', '-')}" if last else "-"
            print(f"| `{fen}` | {limit} | {path} | {score_text(merged)} | {last_text} | {scored} ({marked}) | {best} |")


if __name__ == "__main__":
    main()
