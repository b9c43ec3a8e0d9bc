// The engine under a third-party UCI client: node-uci drives it the way an application
// does (its own "go", "goInfinite" + "stop", "setoption", "position"), and chess.js, a
// move generator that is not ours, judges every answer in the position it was asked for.
//   node uci_client.cjs <engine> <node_modules directory>
// Exit 0 when every check passed, 1 on a failure or the time-out, 77 when the packages
// cannot be loaded.
'use strict';
const path = require('path');

const [enginePath, modules] = process.argv.slice(2);
const skip = 77;
let Engine, Chess;
try {
  ({ Engine } = require(path.resolve(modules, 'node-uci')));
  ({ Chess } = require(path.resolve(modules, 'chess.js')));
} catch (e) {
  console.log(`skipped: node-uci and chess.js do not load from ${modules}: ${String(e.message).split('\n')[0]}`);
  process.exit(skip);
}

// A hang fails the run instead of stalling it; the engine is killed with it. The limit
// counts from the engine's readiness: a sanitizer build on a loaded machine can take
// minutes to start, which the test's own TIMEOUT allows for.
const timeLimitMs = 150000;
let engine = null;
let deadline = null;
function startDeadline() {
  deadline = setTimeout(() => {
    console.log(`FAIL: no end within ${timeLimitMs} ms of the engine's readiness`);
    if (engine && engine.proc) engine.proc.kill('SIGKILL');
    process.exit(1);
  }, timeLimitMs);
}

let checks = 0;
let failures = 0;
function check(ok, what) {
  ++checks;
  if (!ok) {
    ++failures;
    console.log(`FAIL: ${what}`);
  }
  return ok;
}

// The legal moves of a position in the engine's notation (chess.js writes castling as
// the king's move, as UCI does).
function legalMoves(chess) {
  return new Set(chess.moves({ verbose: true }).map((m) => m.lan));
}

function play(chess, move) {
  chess.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move.length > 4 ? move[4] : undefined });
}

// Checks that the answer is one move, legal where it was asked, and returns it.
function expectLegal(chess, result, what) {
  const best = result && result.bestmove;
  check(legalMoves(chess).has(best), `${what}: bestmove ${best} is not legal in ${chess.fen()}`);
  return best;
}

// A few short games: the engine plays both sides, with a move time or a depth.
async function games() {
  const openings = [[], ['e2e4', 'c7c5', 'g1f3'], ['d2d4', 'g8f6', 'c2c4', 'e7e6']];
  const pliesPerGame = 16;
  for (const [n, opening] of openings.entries()) {
    await engine.ucinewgame();
    const chess = new Chess();
    const moves = [...opening];
    for (const m of opening) play(chess, m);
    for (let ply = 0; ply < pliesPerGame && !chess.isGameOver(); ++ply) {
      await engine.position('startpos', moves);
      const limits = ply % 2 ? { depth: 4 } : { movetime: 50 };
      const best = expectLegal(chess, await engine.go(limits), `game ${n + 1}, ply ${moves.length + 1}`);
      if (!legalMoves(chess).has(best)) return;
      play(chess, best);
      moves.push(best);
    }
  }
}

// An analysis left early (an infinite search stopped after a few info lines), then a
// move to play in the same position, several times in a row on different positions.
async function analysesLeftEarly() {
  const fens = [
    'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
    '8/5pk1/6p1/8/3R4/6P1/5PKP/2r5 b - - 0 40',
    '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1',
    'r3k2r/pppq1ppp/2npbn2/4p3/2B1P3/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 4 8',
    '6k1/8/6K1/8/8/8/8/R7 w - - 0 1', // mate in one: the search ends early and waits
  ];
  const plays = [{ movetime: 50 }, { depth: 5 }, { nodes: 20000 }, { wtime: 2000, btime: 2000, winc: 20, binc: 20 }];
  const infoLines = 3;
  const longestWaitMs = 1000;
  for (const [n, fen] of fens.entries()) {
    const chess = new Chess(fen);
    await engine.position(fen);
    const emitter = engine.goInfinite();
    await new Promise((resolve) => {
      let seen = 0;
      const timer = setTimeout(resolve, longestWaitMs);
      emitter.on('data', (d) => {
        if (d.depth !== undefined && ++seen === infoLines) {
          clearTimeout(timer);
          resolve();
        }
        // An infinite search answers only after "stop".
        if (d.bestmove !== undefined) check(false, `analysis ${n + 1}: bestmove ${d.bestmove} before stop`);
      });
    });
    expectLegal(chess, await engine.stop(), `analysis ${n + 1} stopped`);
    await engine.position(fen);
    expectLegal(chess, await engine.go(plays[n % plays.length]), `play after analysis ${n + 1}`);
  }
}

// Three lines when three are asked for, each led by a different legal move; as many
// as there are moves when there are fewer.
async function multiPv() {
  await engine.setoption('MultiPV', '3');
  const cases = [
    { fen: 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3', lines: 3 },
    { fen: '7k/8/8/8/8/8/7R/K7 b - - 0 1', lines: 3 }, // two legal moves: g7 and g8
  ];
  for (const c of cases) {
    const chess = new Chess(c.fen);
    const legal = legalMoves(chess);
    const expected = Math.min(c.lines, legal.size);
    await engine.position(c.fen);
    const result = await engine.go({ depth: 5 });
    const best = expectLegal(chess, result, `MultiPV 3 in ${c.fen}`);
    const deepest = Math.max(...result.info.filter((i) => i.multipv !== undefined).map((i) => i.depth));
    const lines = new Map();
    for (const i of result.info) if (i.depth === deepest && i.multipv !== undefined && i.pv) lines.set(i.multipv, i.pv.split(' ')[0]);
    check(lines.size === expected, `MultiPV 3 in ${c.fen}: ${lines.size} lines at depth ${deepest}, ${expected} expected`);
    for (const [k, first] of lines) check(legal.has(first), `MultiPV line ${k} starts with ${first}, not legal in ${c.fen}`);
    check(new Set(lines.values()).size === lines.size, `MultiPV lines in ${c.fen} repeat a first move`);
    check(lines.get(1) === best, `MultiPV line 1 starts with ${lines.get(1)}, the answer is ${best}`);
  }
  await engine.setoption('MultiPV', '1');
}

async function main() {
  engine = new Engine(enginePath);
  await engine.init();
  await engine.isready();
  startDeadline();
  check(engine.id.name !== null, 'the engine gives its name');
  await engine.setoption('Hash', '16');
  await engine.isready();
  await games();
  await analysesLeftEarly();
  await multiPv();
  await engine.quit();
  clearTimeout(deadline);
  console.log(`uci client: ${checks - failures} passed, ${failures} failed`);
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.log(`FAIL: ${e && e.stack ? e.stack : e}`);
  if (engine && engine.proc) engine.proc.kill('SIGKILL');
  process.exit(1);
});
