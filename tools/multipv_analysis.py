#!/usr/bin/python3
"""MultiPV analysis as GUIs run it, checked report by report, engines side by side.

Raw UCI over pipes (no client library), so that every info line is seen as the engine
wrote it. Three runs, each for every engine given:

  raise   a position searched at MultiPV 1 (2 s), then again at MultiPV 3 (1 s), as a
          GUI does when the user asks for more lines: the depth each line ends at.
  step    a position stepped forward and back through three moves, each "go infinite"
          stopped after 0.3 s, at Threads 3, Hash 1024, MultiPV 3: the exact mates of
          the move a5e5 (which mates in 5), and every mate shown on a depth-1 line.
  browse  games stepped through from the openings suite (the engine's own answers),
          at Threads 4, MultiPV 5, 0.6 s a position, the table kept: the reports in
          which a line stands above the line before at the same depth, both exact.

  tools/multipv_analysis.py [--engine build/ondrel] [--engine /usr/games/stockfish]
      [--run raise|step|browse] [--rounds N] [--games N] [--first N] [--plies N]
      [--threads N] [--nodes N]

With --threads 1 --nodes N a browse is the same search on every machine.
"""
import argparse
import os
import queue
import subprocess
import threading
import time

SUITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "suites", "openings.epd")
RAISED = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8"
STEPPED = "3K4/8/1k4B1/R3q3/4Q3/3p2P1/P1n1P3/3b2r1 w - - 0 1"
STEPS = ["", " moves e4e5", " moves e4e5 d3d2", " moves e4e5 d3d2 e5b5", " moves e4e5 d3d2", " moves e4e5", ""]


class Engine:
    def __init__(self, path, options):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.q = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.send("uci")
        self.until("uciok")
        for name, value in options.items():
            self.send(f"setoption name {name} value {value}")
        self.send("isready")
        self.until("readyok")

    def _read(self):
        for line in self.p.stdout:
            self.q.put(line.rstrip("\n"))
        self.q.put(None)

    def send(self, text):
        self.p.stdin.write(text + "\n")
        self.p.stdin.flush()

    def until(self, prefix, timeout=120):
        lines, end = [], time.time() + timeout
        while True:
            line = self.q.get(timeout=max(0.01, end - time.time()))
            if line is None:
                raise EOFError("the engine ended")
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def quit(self):
        self.send("quit")
        self.p.wait(timeout=30)


def parse(line):
    """The fields of an info line that these runs read."""
    w, d, i = line.split(), {}, 1
    while i < len(w):
        k = w[i]
        if k == "pv":
            d["pv"] = w[i + 1:]
            break
        if k == "string":
            break
        if k == "score":
            d["kind"], d["value"] = w[i + 1], int(w[i + 2])
            i += 3
            if i < len(w) and w[i] in ("lowerbound", "upperbound"):
                d["bound"] = w[i]
                i += 1
            continue
        if i + 1 < len(w) and w[i + 1].lstrip("-").isdigit():
            d[k] = int(w[i + 1])
        i += 2
    d.setdefault("multipv", 1)
    return d


def rank(d):
    """A score on one scale, mates beyond every centipawn score, nearer mates better."""
    if d["kind"] == "cp":
        return d["value"]
    v = d["value"]
    return 100000 - v if v > 0 else -100000 - v


def reports(lines):
    """Every report: its lines, the first being multipv 1."""
    out = []
    for line in lines:
        if not line.startswith("info depth") or " score " not in line:
            continue
        d = parse(line)
        if d["multipv"] == 1 or not out:
            out.append([])
        out[-1].append(d)
    return out


def run_raise(path, args):
    e = Engine(path, {"Threads": 1, "Hash": 64})
    e.send(f"position fen {RAISED}")
    e.send("go movetime 2000")
    e.until("bestmove")
    e.send("setoption name MultiPV value 3")
    e.send("go movetime 1000")
    last = reports(e.until("bestmove"))[-1]
    e.quit()
    print(f"{path}: raise: lines end at depths " + " / ".join(str(d.get("depth")) for d in last))


def run_step(path, args):
    e = Engine(path, {"Threads": 3, "Hash": 1024, "MultiPV": 3})
    searches, shorter, longer, depth1 = 0, 0, 0, []
    for _ in range(args.rounds):
        for step in STEPS:
            e.send(f"position fen {STEPPED}{step}")
            e.send("go infinite")
            time.sleep(0.3)
            e.send("stop")
            searches += 1
            for report in reports(e.until("bestmove")):
                for d in report:
                    if d["kind"] != "mate" or "bound" in d:
                        continue
                    if d.get("depth") == 1 and abs(d["value"]) > 1:
                        depth1.append(f"{step or 'start'}: multipv {d['multipv']} mate {d['value']} pv {' '.join(d['pv'][:3])}")
                    if step == "" and d.get("pv", [""])[0] == "a5e5":
                        shorter += d["value"] < 5
                        longer += d["value"] > 5
    e.quit()
    print(f"{path}: step: {searches} searches; exact mates of a5e5 shorter than 5: {shorter}, longer: {longer}; "
          f"mates beyond one move on depth-1 lines: {len(depth1)}")
    for text in sorted(set(depth1)):
        print("   ", text)


def run_browse(path, args):
    fens = [" ".join(l.split()[:4]) for l in open(SUITE) if l.strip() and not l.startswith("#")]
    e = Engine(path, {"Threads": args.threads, "Hash": 64, "MultiPV": 5})
    searches, unsorted = 0, []
    for g in range(args.games):
        fen, moves = fens[(args.first + g) % len(fens)] + " 0 1", []
        e.send("ucinewgame")
        for _ in range(args.plies):
            e.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))
            e.send(f"go nodes {args.nodes}" if args.nodes else "go movetime 600")
            lines = e.until("bestmove")
            searches += 1
            for report in reports(lines):
                for above, d in zip(report, report[1:]):
                    if (above.get("depth") == d.get("depth") and "bound" not in above and "bound" not in d
                            and rank(above) < rank(d)):
                        unsorted.append(f"game {g} ply {len(moves)}: depth {d['depth']}: "
                                        f"{above['kind']} {above['value']} {above['pv'][0]} above "
                                        f"{d['kind']} {d['value']} {d['pv'][0]}")
            best = lines[-1].split()[1]
            if best in ("0000", "(none)"):
                break
            moves.append(best)
    e.quit()
    print(f"{path}: browse: {searches} searches; reports with a line above the line before at one depth: {len(unsorted)}")
    for text in unsorted:
        print("   ", text)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--engine", action="append")
    ap.add_argument("--run", action="append", choices=["raise", "step", "browse"])
    ap.add_argument("--rounds", type=int, default=40, help="step: rounds of the seven positions")
    ap.add_argument("--games", type=int, default=10, help="browse: games")
    ap.add_argument("--first", type=int, default=100, help="browse: the first opening")
    ap.add_argument("--plies", type=int, default=60, help="browse: positions a game")
    ap.add_argument("--threads", type=int, default=4, help="browse: threads")
    ap.add_argument("--nodes", type=int, default=0, help="browse: nodes a position in place of 0.6 s")
    args = ap.parse_args()
    engines = args.engine or ["build/ondrel", "/usr/games/stockfish"]
    for name in args.run or ["raise", "step", "browse"]:
        for path in engines:
            {"raise": run_raise, "step": run_step, "browse": run_browse}[name](path, args)


if __name__ == "__main__":
    main()
