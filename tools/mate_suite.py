#!/usr/bin/python3
"""Makes the mate suite (suites/mates.epd): positions with a forced mate in exactly N moves,
N from 1 to 5, each checked with Debian's stockfish as the judge.

Three steps, each writing a JSON file in the work directory (--dir, data/mates by
default) that the next one reads, so a step can be run again alone:

  mine    games from the positions of the seed suites (--seeds), stockfish against a
          weakened stockfish ("Skill Level" --skill) at --nodes nodes a move, the strong
          side chosen at random (--seed); every position where either side's search
          reports "mate k" with 1 <= k <= 5 for the side to move is a candidate, and so
          are the six positions before the first such report in a game (claim unknown):
          a mate the game's short searches did not see yet is the harder kind.
  verify  at most --per-claim candidates of each claimed N and --per-unknown of unknown
          claim (spread over the games; those of unknown claim first need a mate in 5
          or fewer from "go mate 5" at --shorter-nodes nodes), each a fresh stockfish (ucinewgame, Hash 64, one thread):
            1. a deep search (depth 2N + 16, at most --deep seconds) reports mate N
               exactly: no shorter mate is seen;
            2. "go mate N" (at most --mate-time seconds) finds a mate in N;
            3. "go mate N-1" (N > 1, --shorter-nodes nodes) finds no mate in N - 1 or
               fewer;
          all three agreeing, N is the position's "dm".
  write   picks --count positions, about as many of each N, quiet keys (no check, no
          capture) first within each N, at most --per-game from one game; for each
          picked position every legal move is tried alone ("go mate N searchmoves m",
          --key-nodes nodes) and the moves that mate in N are its keys ("bm", SAN).

The hard set (suites/mates-hard.epd) has two steps of its own:

  hard        --games crowded random positions from --index-from on (many men on both
              sides): those whose mate in 2 to 5 the judge's ordinary search does not
              see at --quick-nodes nodes, in a position it scores at least --min-score
              (or as a longer mate), and whose "go mate 5" finds it only after
              --min-time seconds (within --nodes nodes), verified as above with the
              deep search bounded by time alone; hard-<index-from>.json (--candidates:
              verify the candidates an interrupted run left).
  write-hard  the judge's "go mate N" again for its node count, the positions that
              take at least --min-nodes and show no shorter mate at --recheck-nodes,
              the most first up to --count, with their keys.

  PYTHONPATH=/work/shared/python-chess tools/mate_suite.py write-hard --dir data/hard \\
      --jobs 3 --out suites/mates-hard.epd

  PYTHONPATH=/work/shared/python-chess tools/mate_suite.py mine --games 400 --jobs 3
  PYTHONPATH=/work/shared/python-chess tools/mate_suite.py verify --jobs 3
  PYTHONPATH=/work/shared/python-chess tools/mate_suite.py write --count 120 --jobs 3 \\
      --out suites/mates.epd
"""
import argparse
import concurrent.futures
import json
import os
import random
import sys

try:
    import chess
    import chess.engine
except ImportError:
    sys.exit("python-chess is needed: PYTHONPATH=/work/shared/python-chess")

MAX_MATE = 5
# Positions looked at before the first claim of a mate in a game ("claim" 0: unknown).
PLIES_BEFORE = 6


# Well-known positions: the moves of famous games up to a mating attack, and problems.
PUBLIC_GAMES = {
    "Reti-Tartakower, Vienna 1910":
        "e4 c6 d4 d5 Nc3 dxe4 Nxe4 Nf6 Qd3 e5 dxe5 Qa5+ Bd2 Qxe5 O-O-O Nxe4",
    "Morphy-Duke Karl/Count Isouard, Paris 1858, move 13":
        "e4 e5 Nf3 d6 d4 Bg4 dxe5 Bxf3 Qxf3 dxe5 Bc4 Nf6 Qb3 Qe7 Nc3 c6 Bg5 b5 Nxb5 cxb5 Bxb5+ Nbd7 O-O-O Rd8",
    "Morphy-Duke Karl/Count Isouard, Paris 1858, move 16":
        "e4 e5 Nf3 d6 d4 Bg4 dxe5 Bxf3 Qxf3 dxe5 Bc4 Nf6 Qb3 Qe7 Nc3 c6 Bg5 b5 Nxb5 cxb5 Bxb5+ Nbd7 O-O-O Rd8 "
        "Rxd7 Rxd7 Rd1 Qe6 Bxd7+ Nxd7",
    "Legall's mate": "e4 e5 Nf3 d6 Bc4 Bg4 Nc3 g6 Nxe5 Bxd1",
    "Anderssen-Kieseritzky, London 1851, move 21":
        "e4 e5 f4 exf4 Bc4 Qh4+ Kf1 b5 Bxb5 Nf6 Nf3 Qh6 d3 Nh5 Nh4 Qg5 Nf5 c6 g4 Nf6 Rg1 cxb5 h4 Qg6 h5 Qg5 "
        "Qf3 Ng8 Bxf4 Qf6 Nc3 Bc5 Nd5 Qxb2 Bd6 Bxg1 e5 Qxa1+ Ke2 Na6",
    "Anderssen-Dufresne, Berlin 1852, move 20":
        "e4 e5 Nf3 Nc6 Bc4 Bc5 b4 Bxb4 c3 Ba5 d4 exd4 O-O d3 Qb3 Qf6 e5 Qg6 Re1 Nge7 Ba3 b5 Qxb5 Rb8 Qa4 Bb6 "
        "Nbd2 Bb7 Ne4 Qf5 Bxd3 Qh5 Nf6+ gxf6 exf6 Rg8 Rad1 Qxf3",
    "Ed. Lasker-Thomas, London 1912, move 15":
        "d4 e6 Nf3 f5 Nc3 Nf6 Bg5 Be7 Bxf6 Bxf6 e4 fxe4 Nxe4 b6 Ne5 O-O Bd3 Bb7 Qh5 Qe7 Qxh7+ Kxh7 Nxf6+ Kh6 "
        "Neg4+ Kg5 h4+ Kf4",
    "Scholar's mate": "e4 e5 Bc4 Nc6 Qh5 Nf6",
    "Fool's mate": "f3 e5 g4",
}
PUBLIC_FENS = {
    "Morphy, mate in two": "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1",
    "WAC.001": "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
}


def load_fens(paths):
    fens = []
    for path in paths:
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    board, _ = chess.Board.from_epd(line)
                    fens.append(board.fen())
    return fens


def open_engine(path, options):
    engine = chess.engine.SimpleEngine.popen_uci(path)
    engine.configure(options)
    return engine


def mate_of(score):
    """k of 'mate k' for the side to move, or None."""
    if score is None:
        return None
    m = score.relative.mate()
    return m if m is not None and m > 0 else None


def play_game(args):
    index, fen, path, nodes, skill, seed = args
    rng = random.Random(seed * 100003 + index)
    strong = open_engine(path, {"Threads": 1, "Hash": 16})
    weak = open_engine(path, {"Threads": 1, "Hash": 16, "Skill Level": skill})
    strong_color = rng.choice([chess.WHITE, chess.BLACK])
    board = chess.Board(fen)
    found = []
    before = []  # the positions since the last claim, newest last
    try:
        for _ in range(200):
            if board.is_game_over(claim_draw=True):
                break
            engine = strong if board.turn == strong_color else weak
            result = engine.play(board, chess.engine.Limit(nodes=nodes), info=chess.engine.INFO_SCORE)
            k = mate_of(result.info.get("score"))
            if k is not None and k <= MAX_MATE:
                # The mover's positions of the last few plies before a mate was first seen
                # may hold one that the game's short searches missed: the harder ones.
                for fen_before, ply in before[-PLIES_BEFORE:]:
                    found.append({"fen": fen_before, "claim": 0, "game": index, "ply": ply})
                found.append({"fen": board.fen(), "claim": k, "game": index, "ply": board.ply()})
                before = []
            else:
                before.append((board.fen(), board.ply()))
            board.push(result.move)
    finally:
        strong.quit()
        weak.quit()
    return found


def mine(opts):
    fens = load_fens(opts.seeds)
    rng = random.Random(opts.seed)
    rng.shuffle(fens)
    fens = (fens * (opts.games // max(len(fens), 1) + 1))[: opts.games]
    tasks = [(i, fen, opts.engine, opts.nodes, opts.skill, opts.seed) for i, fen in enumerate(fens)]
    candidates = []
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        for n, found in enumerate(pool.map(play_game, tasks), 1):
            candidates.extend(found)
            if n % 20 == 0:
                print(f"{n} games, {len(candidates)} candidates", flush=True)
    seen = set()
    unique = []
    for c in candidates:
        key = " ".join(c["fen"].split()[:4])
        if key not in seen:
            seen.add(key)
            unique.append(c)
    write_json(opts, "candidates.json", unique)
    print(f"{len(unique)} distinct candidates from {len(tasks)} games")


def verify_one(args):
    """args: the candidate, the judge, the deep search's seconds, "go mate N"'s seconds,
    the nodes of "go mate N-1", and optionally whether the deep search goes by time alone
    (the hard set: a depth bound of 2N + 16 lets the judge stop on a longer mate it saw
    first, before it finds the mate in N that its "go mate N" finds at depth 40 and more)."""
    cand, path, deep, mate_time, shorter_nodes = args[:5]
    time_alone = len(args) > 5 and args[5]
    engine = open_engine(path, {"Threads": 1, "Hash": 64})
    try:
        board = chess.Board(cand["fen"])
        n = cand["claim"]
        if n == 0:
            # Most positions before a claim have no mate: a short mate search sorts them.
            info = engine.analyse(board, chess.engine.Limit(mate=MAX_MATE, nodes=shorter_nodes), game=object())
            n = mate_of(info.get("score"))
            if n is None or n > MAX_MATE:
                return None
        limit = chess.engine.Limit(time=deep) if time_alone else chess.engine.Limit(depth=2 * n + 16, time=deep)
        info = engine.analyse(board, limit, game=object())
        k = mate_of(info.get("score"))
        if k is None or k > MAX_MATE:
            return None
        n = k
        depth = info.get("depth", 0)
        info = engine.analyse(board, chess.engine.Limit(mate=n, time=mate_time), game=object())
        judge_time = info.get("time", 0.0)
        if mate_of(info.get("score")) != n or not info.get("pv"):
            return None
        key = info["pv"][0]
        if n > 1:
            info = engine.analyse(board, chess.engine.Limit(mate=n - 1, nodes=shorter_nodes), game=object())
            shorter = mate_of(info.get("score"))
            if shorter is not None and shorter < n:
                return None
        out = dict(cand)
        out.update({"dm": n, "key": key.uci(), "depth": depth, "time": judge_time,
                    "quiet": not board.gives_check(key) and not board.is_capture(key)})
        return out
    finally:
        engine.quit()


def verify(opts):
    candidates = read_json(opts, "candidates.json")
    # At most --per-claim candidates of each claimed N, from as many games as possible.
    rng = random.Random(opts.seed)
    rng.shuffle(candidates)
    rank = {}
    for c in candidates:
        c["rank"] = rank[(c["game"], c["claim"])] = rank.get((c["game"], c["claim"]), -1) + 1
    candidates.sort(key=lambda c: c["rank"])
    kept = []
    for n in range(1, MAX_MATE + 1):
        kept.extend([c for c in candidates if c["claim"] == n][: opts.per_claim])
    kept.extend([c for c in candidates if c["claim"] == 0][: opts.per_unknown])
    candidates = kept
    tasks = [(c, opts.engine, opts.deep, opts.mate_time, opts.shorter_nodes) for c in candidates]
    verified = []
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        for n, v in enumerate(pool.map(verify_one, tasks), 1):
            if v is not None:
                verified.append(v)
            if n % 50 == 0:
                print(f"{n}/{len(tasks)} checked, {len(verified)} verified", flush=True)
    write_json(opts, "verified.json", verified)
    by = {n: sum(1 for v in verified if v["dm"] == n) for n in range(1, MAX_MATE + 1)}
    print(f"{len(verified)} verified: by N {by}, quiet keys {sum(v['quiet'] for v in verified)}")


def random_position(rng):
    """A random legal position with few men, White to move and well ahead, Black not in
    check: the kind of sparse board a composed problem has."""
    while True:
        board = chess.Board(None)
        squares = list(chess.SQUARES)
        rng.shuffle(squares)
        men = [(chess.KING, chess.WHITE), (chess.KING, chess.BLACK)]
        if rng.random() < 0.5:
            men.append((chess.QUEEN, chess.WHITE))
        for kind, most in ((chess.ROOK, 2), (chess.BISHOP, 2), (chess.KNIGHT, 2), (chess.PAWN, 3)):
            men += [(kind, chess.WHITE)] * rng.randint(0, most)
        for kind, most in ((chess.ROOK, 1), (chess.BISHOP, 1), (chess.KNIGHT, 1), (chess.PAWN, 4)):
            men += [(kind, chess.BLACK)] * rng.randint(0, most)
        for kind, color in men:
            for square in squares:
                if board.piece_at(square) is None and not (kind == chess.PAWN and chess.square_rank(square) in (0, 7)):
                    board.set_piece_at(square, chess.Piece(kind, color))
                    break
        board.turn = chess.WHITE
        if board.is_valid() and not board.is_check() and not board.is_game_over() and len(men) <= 14:
            return board.fen()


def compose_one(args):
    index, path, nodes, seed = args
    rng = random.Random(seed * 1000003 + index)
    engine = open_engine(path, {"Threads": 1, "Hash": 16})
    try:
        fen = random_position(rng)
        info = engine.analyse(chess.Board(fen), chess.engine.Limit(mate=MAX_MATE, nodes=nodes), game=object())
        k = mate_of(info.get("score"))
        if k is None or k < 2 or k > MAX_MATE or not info.get("pv"):
            return None
        board = chess.Board(fen)
        key = info["pv"][0]
        if board.gives_check(key) or board.is_capture(key):
            return None  # problems want quiet keys
        return {"fen": fen, "claim": k, "game": f"composed {index}", "ply": 0}
    finally:
        engine.quit()


def compose(opts):
    tasks = [(i, opts.engine, opts.shorter_nodes, opts.seed) for i in range(opts.games)]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        found = [c for c in pool.map(compose_one, tasks) if c is not None]
    tasks = [(c, opts.engine, opts.deep, opts.mate_time, opts.shorter_nodes) for c in found]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        verified = [v for v in pool.map(verify_one, tasks) if v is not None and v["quiet"]]
    # The hardest for the judge first: the ones its own "go mate N" took longest on.
    verified.sort(key=lambda v: -v["time"])
    write_json(opts, "composed.json", verified[: opts.count])
    print(f"{len(found)} of {opts.games} random positions mate in 2 to {MAX_MATE} with a quiet key, {len(verified)} "
          f"verified, {min(opts.count, len(verified))} kept; judge times {[v['time'] for v in verified[:10]]}")


# The hard set (suites/mates-hard.epd): crowded random positions, where the mate hides
# among many men and defences, kept only when the judge's own "go mate" needs long.
DENSE_WHITE = ((chess.QUEEN, 0, 1), (chess.ROOK, 0, 2), (chess.BISHOP, 0, 2), (chess.KNIGHT, 0, 2), (chess.PAWN, 1, 6))
DENSE_BLACK = ((chess.QUEEN, 0, 1), (chess.ROOK, 0, 2), (chess.BISHOP, 0, 2), (chess.KNIGHT, 0, 2), (chess.PAWN, 2, 7))
DENSE_WHITE_QUEEN = 0.7   # the share of positions where White has a queen
DENSE_BLACK_QUEEN = 0.25  # and Black


def dense_position(rng):
    """A random legal position with many men on both sides, White to move, Black not in
    check: more defenders and more ways to defend than random_position gives."""
    while True:
        board = chess.Board(None)
        squares = list(chess.SQUARES)
        rng.shuffle(squares)
        men = [(chess.KING, chess.WHITE), (chess.KING, chess.BLACK)]
        for color, counts, queen in ((chess.WHITE, DENSE_WHITE, DENSE_WHITE_QUEEN),
                                     (chess.BLACK, DENSE_BLACK, DENSE_BLACK_QUEEN)):
            for kind, least, most in counts:
                if kind == chess.QUEEN:
                    men += [(kind, color)] * (rng.random() < queen)
                else:
                    men += [(kind, color)] * rng.randint(least, most)
        for kind, color in men:
            for square in squares:
                if board.piece_at(square) is None and not (kind == chess.PAWN and chess.square_rank(square) in (0, 7)):
                    board.set_piece_at(square, chess.Piece(kind, color))
                    break
        board.turn = chess.WHITE
        if board.is_valid() and not board.is_check() and not board.is_game_over():
            return board.fen()


def hard_one(args):
    """A dense position whose mate in 2 to 5 the judge's ordinary search does not see at
    --quick-nodes, and its "go mate 5" finds only after --min-time seconds (at most --nodes
    nodes); None otherwise. Lost or level positions (below --min-score) are not searched
    for long: a mate is rare there."""
    index, path, quick_nodes, nodes, min_score, min_time, seed = args
    rng = random.Random(seed * 1000003 + index)
    engine = open_engine(path, {"Threads": 1, "Hash": 64})
    try:
        fen = dense_position(rng)
        board = chess.Board(fen)
        info = engine.analyse(board, chess.engine.Limit(nodes=quick_nodes), game=object())
        score = info["score"].relative
        if score.mate() is not None and (score.mate() < 0 or score.mate() <= MAX_MATE):
            return None  # mated, or a mate found at once
        if score.mate() is None and score.score() < min_score:
            return None
        info = engine.analyse(board, chess.engine.Limit(mate=MAX_MATE, nodes=nodes), game=object())
        k = mate_of(info.get("score"))
        if k is None or k < 2 or k > MAX_MATE or not info.get("pv") or info.get("time", 0.0) < min_time:
            return None
        return {"fen": fen, "claim": k, "game": f"dense {index}", "ply": 0, "first_time": info.get("time", 0.0)}
    finally:
        engine.quit()


def hard(opts):
    """Finds the hard candidates (hard_one over --games positions), then verifies them
    with the judge's longer limits; keeps every verified one in hard.json, the judge's
    slowest first."""
    first = opts.index_from
    if opts.candidates:  # the candidates of an earlier run, verified again
        found = read_json(opts, f"hard-candidates-{first}.json")
    else:
        tasks = [(i, opts.engine, opts.quick_nodes, opts.nodes, opts.min_score, opts.min_time, opts.seed)
                 for i in range(first, first + opts.games)]
        found = []
        with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
            for n, c in enumerate(pool.map(hard_one, tasks), 1):
                if c is not None:
                    found.append(c)
                if n % 100 == 0:
                    print(f"{n} positions, {len(found)} hard candidates", flush=True)
        write_json(opts, f"hard-candidates-{first}.json", found)
    tasks = [(c, opts.engine, opts.deep, opts.mate_time, opts.shorter_nodes, True) for c in found]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        verified = [v for v in pool.map(verify_one, tasks) if v is not None]
    verified.sort(key=lambda v: -v["time"])
    name = f"hard-{first}.json"
    write_json(opts, name, verified)
    by = {n: sum(1 for v in verified if v["dm"] == n) for n in range(1, MAX_MATE + 1)}
    print(f"{len(found)} hard candidates of {opts.games} positions, {len(verified)} verified (by N {by}), "
          f"quiet {sum(v['quiet'] for v in verified)}; judge times {[round(v['time'], 2) for v in verified]}; "
          f"{name}")


JUDGE_AGAIN_SECONDS = 120  # a verified mate took the judge at most a minute


def judge_nodes(args):
    """The nodes the judge's "go mate N" (fresh, one thread, Hash 64) takes to its mate:
    unlike its time, a count that the machine's load does not change."""
    v, path = args
    engine = open_engine(path, {"Threads": 1, "Hash": 64})
    try:
        info = engine.analyse(chess.Board(v["fen"]), chess.engine.Limit(mate=v["dm"], time=JUDGE_AGAIN_SECONDS),
                              game=object())
        out = dict(v)
        out["nodes"] = info.get("nodes", 0) if mate_of(info.get("score")) == v["dm"] else 0
        return out
    finally:
        engine.quit()


def write_hard(opts):
    """Writes the hard set: the verified positions of every hard-*.json in the --dir
    directories, each searched again by the judge's "go mate N" for its node count; those
    that took at least --min-nodes nodes and show no shorter mate in --recheck-nodes
    nodes, the most first up to --count, each with its
    keys (each legal move alone, --key-nodes nodes), ordered by N and then by nodes."""
    import glob
    seen = set()
    pool = []
    for d in opts.dir:
        for path in sorted(glob.glob(os.path.join(d, "hard-[0-9]*.json"))):
            with open(path) as f:
                for v in json.load(f):
                    position = " ".join(v["fen"].split()[:4])
                    if position not in seen:
                        seen.add(position)
                        pool.append(v)
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as executor:
        pool = [v for v in executor.map(judge_nodes, [(v, opts.engine) for v in pool]) if v["nodes"] >= opts.min_nodes]
    pool.sort(key=lambda v: -v["nodes"])
    # The shorter mate is sought again, longer than when the candidates were verified:
    # the set's "dm" must be exact.
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as executor:
        pool = [v for v in executor.map(recheck, [(v, opts.engine, opts.recheck_nodes) for v in pool]) if v is not None]
    picked = pool[: opts.count]
    tasks = [(v, opts.engine, opts.key_nodes) for v in picked]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as executor:
        done = list(executor.map(keys_of, tasks))
    done.sort(key=lambda v: (v["dm"], -v["nodes"]))
    with open(opts.out, "w") as f:
        f.write("# Kovalt's hard mate set: forced mates in exactly N moves (dm N), N from 2 to 5, in crowded\n")
        f.write("# random positions, kept where the judge's own \"go mate N\" (/usr/games/stockfish, one thread,\n")
        f.write(f"# Hash 64) needed {opts.min_nodes} nodes or more: c3, its count. Every line checked: the judge's\n")
        f.write(f"# search by time alone shows mate N, \"go mate N\" finds it, \"go mate N-1\" finds nothing at\n")
        f.write(f"# {opts.recheck_nodes} nodes.\n")
        f.write(f"# bm: the moves that mate in N (each legal move tried alone, {opts.key_nodes} nodes, and the judge's own;\n")
        f.write("# bm may lack a key); c1: the kind of the judge's key; c2: the source; c3: the judge's nodes\n")
        f.write("# (docs/mates.md).\n")
        for i, v in enumerate(done, 1):
            board = chess.Board(v["fen"])
            key = chess.Move.from_uci(v["key"])
            kind = "quiet" if v["quiet"] else ("check" if board.gives_check(key) else "capture")
            index = str(v["game"]).split()[-1]
            f.write(f'{board.epd()} bm {" ".join(v["keys"])}; dm {v["dm"]}; id "kovalt.mates-hard.{i:03d}"; '
                    f'c1 "{kind}"; c2 "crowded random position {index}"; c3 "judge {v["nodes"]} nodes";\n')
    by = {n: sum(1 for v in done if v["dm"] == n) for n in range(1, MAX_MATE + 1)}
    quiet = sum(1 for v in done if v["quiet"])
    print(f"{len(done)} of {len(pool)} written to {opts.out}: by N {by}, quiet keys {quiet}, "
          f"judge nodes {[v['nodes'] for v in done]}")


def public(opts):
    positions = []
    for name, moves in PUBLIC_GAMES.items():
        board = chess.Board()
        for san in moves.split():
            board.push_san(san)
        positions.append((name, board.fen()))
    positions.extend(PUBLIC_FENS.items())
    tasks = [({"fen": fen, "claim": 0, "game": "public " + name, "ply": 0}, opts.engine, opts.deep, opts.mate_time,
              opts.shorter_nodes) for name, fen in positions]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        verified = [v for v in pool.map(verify_one, tasks) if v is not None]
    write_json(opts, "public.json", verified)
    for v in verified:
        print(f'{v["game"]}: dm {v["dm"]}, key {v["key"]}')
    print(f"{len(verified)} of {len(positions)} public positions mate in 1 to {MAX_MATE}")


def keys_of(args):
    v, path, key_nodes = args
    engine = open_engine(path, {"Threads": 1, "Hash": 64})
    try:
        board = chess.Board(v["fen"])
        keys = []
        for m in board.legal_moves:
            info = engine.analyse(board, chess.engine.Limit(mate=v["dm"], nodes=key_nodes), root_moves=[m],
                                  game=object())
            k = mate_of(info.get("score"))
            if k is not None and k <= v["dm"]:
                keys.append(m)
        if chess.Move.from_uci(v["key"]) not in keys:
            keys.append(chess.Move.from_uci(v["key"]))
        out = dict(v)
        out["keys"] = [board.san(m) for m in keys]
        return out
    finally:
        engine.quit()


def recheck(args):
    """The candidate again, when no mate in N - 1 or fewer shows in a longer search of
    the judge's (the short one of verify misses a few); otherwise None."""
    v, path, nodes = args
    if v["dm"] == 1:
        return v
    engine = open_engine(path, {"Threads": 1, "Hash": 64})
    try:
        info = engine.analyse(chess.Board(v["fen"]), chess.engine.Limit(mate=v["dm"] - 1, nodes=nodes), game=object())
        shorter = mate_of(info.get("score"))
        return None if shorter is not None and shorter < v["dm"] else v
    finally:
        engine.quit()


def rekey_line(args):
    line, path, key_nodes = args
    if line.startswith("#") or not line.strip():
        return line
    board, ops = chess.Board.from_epd(line)
    v = {"fen": board.fen(), "dm": int(ops["dm"]), "key": ops["bm"][0].uci()}
    keys = keys_of((v, path, key_nodes))["keys"]
    old = [board.san(m) for m in ops["bm"]]
    keys += [k for k in old if k not in keys]  # a key found before stays
    return line.replace("bm " + " ".join(old) + ";", "bm " + " ".join(keys) + ";")


def rekey(opts):
    """Finds the keys of an existing suite again (each legal move alone, --key-nodes
    nodes), keeping every key it had."""
    with open(opts.out) as f:
        lines = f.read().splitlines()
    tasks = [(line, opts.engine, opts.key_nodes) for line in lines]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        done = list(pool.map(rekey_line, tasks))
    added = sum(len(a.split(";")[0].split(" bm ")[-1].split()) - len(b.split(";")[0].split(" bm ")[-1].split())
                for a, b in zip(done, lines) if not b.startswith("#"))
    with open(opts.out, "w") as f:
        f.write("\n".join(done) + "\n")
    print(f"{added} keys added to {opts.out}")


def write(opts):
    dirs = opts.dir
    verified = []
    for d in dirs:
        for v in read_json_from(d, "verified.json") if os.path.exists(os.path.join(d, "verified.json")) else []:
            v["game"] = f'{os.path.basename(d)} game {v["game"]}'
            verified.append(v)
    firsts = []  # the public positions, then the composed ones
    for name in ("public.json", "composed.json"):
        for d in dirs:
            if os.path.exists(os.path.join(d, name)):
                firsts.extend(read_json_from(d, name))
    rng = random.Random(opts.seed)
    rng.shuffle(verified)
    per_n = opts.count // MAX_MATE
    seen = set()
    picked = []
    for n in range(1, MAX_MATE + 1):
        wanted = per_n + (1 if n <= opts.count % MAX_MATE else 0)
        quiet_most = int(wanted * opts.quiet_share)
        # The public and composed positions first; then quiet keys up to --quiet-share
        # of the N, the mates that the games' short searches had not seen yet first among
        # the others; no more than --per-game from one game, no position twice. Twice as
        # many as wanted are checked again for a shorter mate, in that order.
        pool = [v for v in firsts if v["dm"] == n]
        pool += sorted((v for v in verified if v["dm"] == n), key=lambda v: (not v["quiet"], v["claim"] != 0))
        games = {}
        candidates = []
        for v in pool:
            position = " ".join(v["fen"].split()[:4])
            if position in seen or games.get(v["game"], 0) >= opts.per_game:
                continue
            seen.add(position)
            games[v["game"]] = games.get(v["game"], 0) + 1
            candidates.append(v)
        quiet_first = [v for v in candidates if v["quiet"]][: 2 * quiet_most]
        others = [v for v in candidates if not v["quiet"]][: 2 * wanted]
        tasks = [(v, opts.engine, opts.recheck_nodes) for v in quiet_first + others]
        with concurrent.futures.ProcessPoolExecutor(opts.jobs) as executor:
            exact = [v for v in executor.map(recheck, tasks) if v is not None]
        dropped = len(tasks) - len(exact)
        quiet = [v for v in exact if v["quiet"]]
        loud = [v for v in exact if not v["quiet"]]
        taken = quiet[:quiet_most]
        taken += loud[: wanted - len(taken)]
        taken += quiet[quiet_most: quiet_most + wanted - len(taken)]  # not enough of the others
        print(f"dm {n}: {len(tasks)} checked again, {dropped} had a shorter mate, {len(taken)} taken", flush=True)
        picked.extend(taken)
    tasks = [(v, opts.engine, opts.key_nodes) for v in picked]
    with concurrent.futures.ProcessPoolExecutor(opts.jobs) as pool:
        done = list(pool.map(keys_of, tasks))
    done.sort(key=lambda v: (v["dm"], not str(v["game"]).startswith("public"),
                             not str(v["game"]).startswith("composed"), not v["quiet"], v["fen"]))
    with open(opts.out, "w") as f:
        f.write("# Kovalt's mate suite: forced mates in exactly N moves (dm N), N from 1 to 5: famous games,\n")
        f.write("# random sparse positions with quiet keys, as composed problems have, and positions from games\n")
        f.write("# of stockfish against a weakened stockfish. Every line checked with /usr/games/stockfish: a deep\n")
        f.write("# search shows mate N, \"go mate N\" finds it, \"go mate N-1\" does not (twice, the second time\n")
        f.write("# at 10M nodes). bm: every move that mates in N (each legal move tried alone); c1: the kind of\n")
        f.write("# the judge's key; c2: the source (docs/mates.md).\n")
        for i, v in enumerate(done, 1):
            board = chess.Board(v["fen"])
            kind = "quiet" if v["quiet"] else ("check" if board.gives_check(chess.Move.from_uci(v["key"]))
                                              else "capture")
            epd = board.epd()
            f.write(f'{epd} bm {" ".join(v["keys"])}; dm {v["dm"]}; id "kovalt.mates.{i:03d}"; '
                    f'c1 "{kind}"; c2 "{source(v)}";\n')
    by = {n: sum(1 for v in done if v["dm"] == n) for n in range(1, MAX_MATE + 1)}
    quiet = {n: sum(1 for v in done if v["dm"] == n and v["quiet"]) for n in range(1, MAX_MATE + 1)}
    print(f"{len(done)} written to {opts.out}: by N {by}, quiet keys by N {quiet}")


def source(v):
    game = str(v["game"])
    if game.startswith("public "):
        return game[len("public "):]
    if game.startswith("composed "):
        return "random position " + game[len("composed "):]
    return f'{game} ply {v["ply"]}'


def read_json_from(directory, name):
    with open(os.path.join(directory, name)) as f:
        return json.load(f)


def write_json(opts, name, data):
    os.makedirs(opts.dir[0], exist_ok=True)
    with open(os.path.join(opts.dir[0], name), "w") as f:
        json.dump(data, f, indent=0)


def read_json(opts, name):
    return read_json_from(opts.dir[0], name)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("step", choices=["mine", "verify", "public", "compose", "hard", "write", "write-hard", "rekey"])
    p.add_argument("--engine", default="/usr/games/stockfish")
    p.add_argument("--dir", action="append", help="work directory (write: several); data/mates by default")
    p.add_argument("--seeds", nargs="+", default=["suites/tactics.epd", "suites/openings.epd"])
    p.add_argument("--games", type=int, default=400)
    p.add_argument("--nodes", type=int, default=20000)
    p.add_argument("--skill", type=int, default=2)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--per-claim", type=int, default=100)
    p.add_argument("--per-unknown", type=int, default=600)
    p.add_argument("--deep", type=float, default=20.0)
    p.add_argument("--mate-time", type=float, default=20.0)
    p.add_argument("--shorter-nodes", type=int, default=2000000)
    p.add_argument("--count", type=int, default=120)
    p.add_argument("--per-game", type=int, default=1)
    p.add_argument("--key-nodes", type=int, default=300000)
    p.add_argument("--out", default="suites/mates.epd")
    p.add_argument("--quiet-share", type=float, default=0.75)
    p.add_argument("--recheck-nodes", type=int, default=10000000)
    p.add_argument("--quick-nodes", type=int, default=200000)
    p.add_argument("--min-score", type=int, default=200)
    p.add_argument("--min-time", type=float, default=0.3)
    p.add_argument("--min-nodes", type=int, default=500000)
    p.add_argument("--index-from", type=int, default=0)
    p.add_argument("--candidates", action="store_true", help="hard: verify the candidates found before")
    opts = p.parse_args()
    opts.dir = opts.dir or ["data/mates"]
    {"mine": mine, "verify": verify, "public": public, "compose": compose, "hard": hard, "write": write,
     "write-hard": write_hard, "rekey": rekey}[opts.step](opts)


if __name__ == "__main__":
    main()
