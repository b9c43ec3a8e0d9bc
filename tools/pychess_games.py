#!/usr/bin/python3
"""Games between two UCI engines driven by python-chess, as a python-chess user plays them.

Each move is asked with `SimpleEngine.play(board, Limit(white_clock=, black_clock=,
white_inc=, black_inc=, remaining_moves=), ponder=...)`; the whole wall time of that call
(a "stop" of a ponder search on another reply, or the wait after "ponderhit", included)
plus LOSS seconds (a slow link) is charged to the mover's clock. A clock below zero loses
on time. With --moves N the control repeats: N moves in BASE, and each side's clock gets
BASE again after each N of its moves ("movestogo" is passed). python-chess itself decides
what pondering sends: "go ponder" after each answer, then "ponderhit" alone on a right
guess, or "stop" and a new "go".

Games alternate colours on the openings of an EPD file (two games an opening, chosen at
random with --seed). Each engine runs with one thread and 16 MB of hash. Prints a line a
game and a summary table (Markdown) of both engines: result, time forfeits, the median
think (wall time of play(), the loss not included) of the engine's moves 2 to 20, the
least clock of each game, and, with --moves, the clock each side had just before each
control was reached (its least and median).

  PYTHONPATH=../shared/python-chess tools/pychess_games.py --base 60 --loss 0.3 \\
      --games 10 --jobs 2 --ponder [--engine1 build/ondrel] [--engine2 /usr/games/stockfish]

Each game takes one core, two with pondering (both engines search at once).
"""
import argparse
import concurrent.futures
import logging
import multiprocessing
import os
import random
import statistics
import sys
import time

try:
    import chess
    import chess.engine
    import chess.pgn
except ImportError:
    sys.exit("python-chess is needed: PYTHONPATH=../shared/python-chess")

OPTIONS = {"Threads": 1, "Hash": 16}
# A play() that outlasts the mover's clock by this much is taken as a hang: a loss on time.
HANG_GRACE = 10.0


def load_openings(path):
    fens = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                board, _ = chess.Board.from_epd(line)
                fens.append(board.fen())
    return fens


class Side:
    """One engine in one game: its process, clock and record."""

    def __init__(self, name, path, ponder):
        self.name, self.ponder = name, ponder
        self.engine = chess.engine.SimpleEngine.popen_uci(path)
        self.engine.configure(OPTIONS)
        self.clock = 0.0
        self.thinks = []      # wall time of each play() call
        self.controls = []    # the clock just before each repeating control is reached
        self.least = None     # the least clock after a move (before a control adds BASE)
        self.forfeit = False

    def close(self):
        try:
            self.engine.quit()
        except Exception:
            try:
                self.engine.close()
            except Exception:
                pass


def timed_play(side, board, limit, game):
    start = time.monotonic()
    result = side.engine.play(board, limit, ponder=side.ponder, game=game)
    return result, time.monotonic() - start


def play_game(spec):
    # The engines' stderr chatter and python-chess's notes would bury the game lines.
    logging.getLogger("chess.engine").setLevel(logging.ERROR)
    a = spec["args"]
    first = Side(a.name1, a.engine1, a.ponder in ("both", a.name1))
    second = Side(a.name2, a.engine2, a.ponder in ("both", a.name2))
    white, black = (first, second) if spec["first_white"] else (second, first)
    board = chess.Board(spec["fen"])
    start_board = board.copy()
    sides = {chess.WHITE: white, chess.BLACK: black}
    for s in sides.values():
        s.clock = a.base
        # The new game's set-up ("ucinewgame", the hash cleared, a net loaded) happens
        # before the clocks start, as an interface does it: python-chess sends it with
        # the first command of a game, so a one-ply search of the opening sends it here.
        s.engine.analyse(board, chess.engine.Limit(depth=1), game=spec["index"])
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=1)
    moves_of = {chess.WHITE: 0, chess.BLACK: 0}
    comments = []
    result, reason = "*", ""
    hung = on_time = False
    while True:
        outcome = board.outcome(claim_draw=True)
        if outcome:
            result, reason = outcome.result(), outcome.termination.name.lower().replace("_", " ")
            break
        if len(board.move_stack) >= a.max_plies:
            result, reason = "1/2-1/2", f"adjudicated a draw after {a.max_plies} plies"
            break
        mover, other = sides[board.turn], sides[not board.turn]
        left = None
        if a.moves:
            left = a.moves - moves_of[board.turn] % a.moves
        limit = chess.engine.Limit(white_clock=white.clock, black_clock=black.clock,
                                   white_inc=a.inc, black_inc=a.inc, remaining_moves=left)
        future = pool.submit(timed_play, mover, board, limit, spec["index"])
        try:
            played, wall = future.result(timeout=mover.clock + a.loss + HANG_GRACE)
        except concurrent.futures.TimeoutError:
            mover.forfeit = hung = on_time = True
            reason = f"{mover.name} hung past its clock"
            break
        except chess.engine.EngineError as e:
            reason = f"{mover.name}: {e}"
            result = "0-1" if board.turn == chess.WHITE else "1-0"
            break
        mover.thinks.append(wall)
        mover.clock -= wall + a.loss
        moves_of[board.turn] += 1
        if mover.clock < 0:
            mover.forfeit = on_time = True
            reason = f"{mover.name} lost on time at its move {moves_of[board.turn]} ({mover.clock:.3f} s)"
            break
        if played.move is None or played.move not in board.legal_moves:
            reason = f"{mover.name} answered no legal move"
            result = "0-1" if board.turn == chess.WHITE else "1-0"
            break
        mover.clock += a.inc
        mover.least = mover.clock if mover.least is None else min(mover.least, mover.clock)
        if a.moves and moves_of[board.turn] % a.moves == 0:
            mover.controls.append(mover.clock)
            mover.clock += a.base
        comments.append(f"{wall:.2f}s, {mover.clock:.2f}s left")
        board.push(played.move)
    if on_time:
        loser = board.turn
        if board.has_insufficient_material(not loser):
            result = "1/2-1/2"
        else:
            result = "0-1" if loser == chess.WHITE else "1-0"
    pool.shutdown(wait=not hung)
    for s in (first, second):
        s.close()
    pgn = ""
    if a.pgn:
        game = chess.pgn.Game.from_board(start_board)
        node = game
        for move, comment in zip(board.move_stack, comments):
            node = node.add_variation(move, comment=comment)
        game.headers.update({"Event": "pychess_games", "Round": str(spec["index"] + 1),
                             "White": white.name, "Black": black.name, "Result": result,
                             "Termination": reason,
                             "TimeControl": f"{a.moves}/{a.base:g}" if a.moves else f"{a.base:g}+{a.inc:g}"})
        game.headers["Result"] = result
        pgn = str(game) + "\n\n"

    def record(s):
        return {"think": statistics.median(s.thinks[1:20]) if len(s.thinks) > 1 else None,
                "forfeit": s.forfeit, "controls": s.controls, "least": s.least,
                "white": s is white}
    return {"index": spec["index"], "result": result, "reason": reason,
            "plies": len(board.move_stack), "white": white.name, "black": black.name,
            first.name: record(first), second.name: record(second), "pgn": pgn}


def score_of(game, name):
    if game["result"] == "1/2-1/2":
        return 0.5
    if game["result"] == "*":
        return None
    return 1.0 if (game["result"] == "1-0") == (game["white"] == name) else 0.0


def seconds(x):
    return "-" if x is None else f"{x:.2f}"


def game_line(g, names):
    parts = [f"game {g['index'] + 1:3d}: {g['white']}-{g['black']} {g['result']:7s} "
             f"({g['reason']}, {g['plies']} plies)"]
    for n in names:
        r = g[n]
        text = f"{n}: think {seconds(r['think'])} s, least clock {seconds(r['least'])} s"
        if r["controls"]:
            text += f", at controls min {min(r['controls']):.2f} med {statistics.median(r['controls']):.2f} s"
        if r["forfeit"]:
            text += ", LOST ON TIME"
        parts.append(text)
    return " | ".join(parts)


def summary(games, names, repeating):
    head = ["engine", "W/D/L", "time forfeits", "think moves 2-20, median (range)",
            "least clock of a game, min / median"]
    if repeating:
        head.append("clock before each control, min / median (controls)")
    rows = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for n in names:
        scores = [score_of(g, n) for g in games]
        wdl = f"+{scores.count(1.0)} ={scores.count(0.5)} -{scores.count(0.0)}"
        thinks = [g[n]["think"] for g in games if g[n]["think"] is not None]
        think = (f"{statistics.median(thinks):.2f} s ({min(thinks):.2f}-{max(thinks):.2f})"
                 if thinks else "-")
        least = [g[n]["least"] for g in games if g[n]["least"] is not None]
        least_text = f"{min(least):.2f} / {statistics.median(least):.2f} s" if least else "-"
        row = [n, wdl, str(sum(g[n]["forfeit"] for g in games)), think, least_text]
        if repeating:
            controls = [c for g in games for c in g[n]["controls"]]
            row.append(f"{min(controls):.3f} / {statistics.median(controls):.3f} s ({len(controls)})"
                       if controls else "-")
        rows.append("| " + " | ".join(row) + " |")
    return "\n".join(rows)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--engine1", default="build/ondrel")
    p.add_argument("--engine2", default="/usr/games/stockfish")
    p.add_argument("--name1", help="default: the file name of --engine1")
    p.add_argument("--name2", help="default: the file name of --engine2")
    p.add_argument("--base", type=float, default=60.0, help="seconds on each clock (a control)")
    p.add_argument("--inc", type=float, default=0.0, help="seconds added after each move")
    p.add_argument("--moves", type=int, default=0, help="repeating control: N moves in BASE")
    p.add_argument("--loss", type=float, default=0.0, help="seconds more charged each move")
    p.add_argument("--ponder", nargs="?", const="both", default="off",
                   help="play with ponder=True: both (the default of --ponder), or one engine's name")
    p.add_argument("--games", type=int, default=10)
    p.add_argument("--jobs", type=int, default=1, help="games played at once, each in its own process")
    p.add_argument("--openings", default="suites/openings.epd")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--max-plies", type=int, default=300, help="a draw is adjudicated after so many plies")
    p.add_argument("--pgn", help="append the games to this file")
    a = p.parse_args()
    a.name1 = a.name1 or os.path.basename(a.engine1)
    a.name2 = a.name2 or os.path.basename(a.engine2)
    if a.name1 == a.name2:
        p.error("the engines need different names (--name1, --name2)")
    if a.ponder not in ("off", "both", a.name1, a.name2):
        p.error(f"--ponder takes both, {a.name1} or {a.name2}")
    fens = load_openings(a.openings)
    chosen = random.Random(a.seed).sample(fens, min(len(fens), (a.games + 1) // 2))
    specs = [{"args": a, "index": i, "fen": chosen[i // 2 % len(chosen)], "first_white": i % 2 == 0}
             for i in range(a.games)]
    names = [a.name1, a.name2]
    started = time.time()
    games = []
    with multiprocessing.Pool(a.jobs) as pool:
        for g in pool.imap_unordered(play_game, specs):
            games.append(g)
            print(game_line(g, names), flush=True)
    games.sort(key=lambda g: g["index"])
    if a.pgn:
        with open(a.pgn, "a") as f:
            f.write("".join(g["pgn"] for g in games))
    control = f"{a.moves} moves in {a.base:g} s, repeating" if a.moves else f"{a.base:g}+{a.inc:g}"
    print(f"\n{len(games)} games, {control}, loss {a.loss:g} s a move, ponder {a.ponder}, "
          f"{a.jobs} at a time, {time.time() - started:.0f} s, load average {os.getloadavg()[0]:.1f}")
    print(summary(games, names, bool(a.moves)))


if __name__ == "__main__":
    main()
