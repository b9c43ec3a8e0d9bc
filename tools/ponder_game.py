#!/usr/bin/python3
"""A scripted game on a lossy link, with and without thinking on the opponent's time.

The engine plays white at BASE+0; black's replies come from a second process, of the
reply engine, each from the REPLY command ("go depth 1" by default; a replier about as
strong as the engine keeps the game going, and lets the engine ponder while it thinks). Each of white's moves is charged on its clock the seconds from
the command that made the move due ("go", or "ponderhit") to "bestmove", a stop of a
ponder search on another reply included, and LOSS seconds more, as an interface on a slow
link shows them at the next move. Pondering is done as interfaces do it:

  off   no ponder search;
  hit   "go ponder" on the expected reply with the clock after the move, "ponderhit" when
        black plays it, otherwise "stop" and a plain "go";
  stop  "go ponder" with the clock of the "go" just answered, always ended by "stop" and
        a plain "go" of the position black's reply made (what some client libraries do).

Prints each move's think time, the median of moves 2 to 20, and the clock at the end
(or the move on which the clock ran out).

  tools/ponder_game.py --engine build/ondrel [--ponder off|hit|stop] [--base 60]
                       [--loss 0.3] [--moves 100] [--replier PATH] [--reply GO]
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time


class Engine:
    def __init__(self, path, options):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.pending = b""
        self.send("uci")
        self.wait("uciok")
        for name, value in options:
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write((line + "\n").encode())
        self.p.stdin.flush()

    def wait(self, prefix, timeout=120.0):
        """The words of the first line that begins with the prefix."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                if line.decode().startswith(prefix):
                    return line.decode().split()
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                raise TimeoutError(f"no '{prefix}' within {timeout} s")
            data = os.read(self.p.stdout.fileno(), 65536)
            if not data:
                raise EOFError("the engine ended")
            self.pending += data

    def quit(self):
        try:
            self.send("quit")
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()
            self.p.wait()


def bestmove(words):
    """The move and the ponder move of a "bestmove" line (None for none)."""
    move = words[1] if len(words) > 1 and words[1] not in ("0000", "(none)") else None
    ponder = words[3] if len(words) > 3 and words[2] == "ponder" else None
    return move, ponder


def play(args):
    white = Engine(args.engine, [("Hash", 16), ("Threads", 1), ("Ponder", "true" if args.ponder != "off" else "false")])
    black = Engine(args.replier or args.engine, [("Hash", 16), ("Threads", 1)])
    for e in (white, black):
        e.send("ucinewgame")
        e.send("isready")
        e.wait("readyok")
    clock, moves, thinks = args.base, [], []
    clock_of_go = clock
    pondering, expected = False, None
    ms = lambda s: str(max(1, round(s * 1000)))
    end = f"{args.moves} moves played"
    for number in range(1, args.moves + 1):
        position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
        go = f"go wtime {ms(clock)} btime {ms(args.base)}"
        start = time.monotonic()
        if pondering and args.ponder == "hit" and moves and moves[-1] == expected:
            white.send("ponderhit")
        else:
            if pondering:
                white.send("stop")
                white.wait("bestmove")
            white.send(position)
            white.send(go)
            clock_of_go = clock
        try:
            move, ponder = bestmove(white.wait("bestmove", timeout=clock + 10))
        except TimeoutError:
            end = f"white's clock ran out at move {number}"
            break
        think = time.monotonic() - start
        thinks.append(think)
        clock -= think + args.loss
        if clock < 0:
            end = f"white's clock ran out at move {number}"
            break
        if move is None:
            end = f"white has no move at move {number}"
            break
        moves.append(move)
        pondering = False
        if args.ponder != "off" and ponder:
            ponder_clock = clock if args.ponder == "hit" else clock_of_go
            white.send(f"position startpos moves {' '.join(moves)} {ponder}")
            white.send(f"go ponder wtime {ms(ponder_clock)} btime {ms(args.base)}")
            pondering, expected = True, ponder
        black.send("position startpos moves " + " ".join(moves))
        black.send(args.reply)
        reply, _ = bestmove(black.wait("bestmove"))
        if reply is None:
            end = f"black has no move at move {number}"
            break
        moves.append(reply)
    if pondering:
        white.send("stop")
        white.wait("bestmove")
    white.quit()
    black.quit()
    head = thinks[1:20]
    print(" ".join(f"{t:.2f}" for t in thinks))
    print(f"ponder {args.ponder}, loss {args.loss} s: median think of moves 2-20 "
          f"{statistics.median(head) if head else 0:.2f} s; clock left {clock:.1f} s; {end}")


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument("--engine", required=True)
    a.add_argument("--replier", help="the engine of black's replies (default: the engine)")
    a.add_argument("--reply", default="go depth 1", help="the command of each of black's replies")
    a.add_argument("--ponder", choices=("off", "hit", "stop"), default="off")
    a.add_argument("--base", type=float, default=60.0)
    a.add_argument("--loss", type=float, default=0.3)
    a.add_argument("--moves", type=int, default=100)
    play(a.parse_args())


if __name__ == "__main__":
    sys.exit(main())
