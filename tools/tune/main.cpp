// tune: fits the free weights of the evaluation to positions from played games.
//
//   tune --pgn games.pgn [--pgn more.pgn] [--lambda L] [--threads N] [--passes P]
//        [--seconds S] [--max-steps N] [--steps-per-pass N] [--skip-plies N] [--max-positions N] [--k K]
//        [--resolve R] [--l2 X] [--all-moves] [--max-score CP] [--source DIR] [--write]
//
// Positions are labelled with the game result (and, with lambda < 1, partly with the
// search score in the move comments); the static evaluation is the model. With
// --resolve R the fit runs in R rounds, each first replacing every position by the leaf
// of its quiescence search under the weights reached so far (from the original
// positions), so that the model is the quiescence score; the bounds and the l2 price
// count from the starting table in every round, --passes and --seconds per round. --all-moves keeps the positions where
// a capture or promotion was played (the quiescence search resolves them). Every tenth
// position is held out to report the error on positions the fit has not seen. With
// --write the fitted values replace the free entries of the weight table's source.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "search/weight.hpp"
#include "tune/dataset.hpp"
#include "tune/evaluator.hpp"
#include "tune/layout.hpp"
#include "tune/resolve.hpp"
#include "tune/texel.hpp"
#include "tune/weightfile.hpp"
#include "util/convert.hpp"

using namespace kovalt;
using namespace kovalt::tune;

namespace {

struct Settings {
    std::vector<std::string> pgns;
    TexelOptions texel;
    Filter filter;
    size_t maxPositions = 0;
    double k = 0;
    std::string source = KOVALT_SOURCE_DIR;
    bool write = false;
    int resolve = 0;
    int maxScore = 1500;  // resolved positions scored beyond this (centipawns) are left out
};

Settings parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--write") {
            s.write = true;
            continue;
        }
        if (a == "--all-moves") {
            s.filter.quietOnly = false;
            continue;
        }
        if (i + 1 >= argc) throw std::invalid_argument("the option " + a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--pgn") s.pgns.push_back(v);
        else if (a == "--lambda") s.texel.lambda = toDouble(v);
        else if (a == "--threads") s.texel.threads = toInt(v);
        else if (a == "--passes") s.texel.passes = toInt(v);
        else if (a == "--seconds") s.texel.seconds = toDouble(v);
        else if (a == "--max-steps") s.texel.maxSteps = toInt(v);
        else if (a == "--steps-per-pass") s.texel.stepsPerPass = toInt(v);
        else if (a == "--skip-plies") s.filter.skipPlies = toInt(v);
        else if (a == "--max-positions") s.maxPositions = toUlong(v);
        else if (a == "--k") s.k = toDouble(v);
        else if (a == "--resolve") s.resolve = toInt(v);
        else if (a == "--l2") s.texel.l2 = toDouble(v);
        else if (a == "--max-score") s.maxScore = toInt(v);
        else if (a == "--source") s.source = v;
        else throw std::invalid_argument("unknown option " + a);
    }
    if (s.pgns.empty()) throw std::invalid_argument("no --pgn file");
    return s;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream t;
    t << in.rdbuf();
    return t.str();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Settings s = parse(argc, argv);
        const std::string weightPath = s.source + "/" + weightSourcePath;
        const std::string source = readText(weightPath);
        const std::vector<Literal> literals = findWeights(source);
        if (literals.size() != static_cast<size_t>(weight::size))
            throw std::runtime_error(weightPath + " holds " + std::to_string(literals.size()) + " weights, not " +
                                     std::to_string(weight::size));
        std::vector<double> weights;
        for (const Literal& l : literals) weights.push_back(l.value);
        const std::vector<double> start = weights;

        std::vector<Sample> all;
        std::vector<uint64_t> keys;
        int64_t games = 0;
        for (const std::string& p : s.pgns) games += addSamples(readText(p), s.filter, all, keys);
        std::mt19937_64 random(12345);
        std::shuffle(all.begin(), all.end(), random);
        if (s.maxPositions > 0 && all.size() > s.maxPositions) all.resize(s.maxPositions);
        std::vector<Sample> train, check;
        for (size_t i = 0; i < all.size(); ++i) (i % 10 == 0 ? check : train).push_back(all[i]);
        std::cout << games << " games, " << train.size() << " positions to fit, " << check.size() << " held out"
                  << std::endl;
        if (train.empty()) throw std::runtime_error("no positions");

        const std::vector<size_t> free = freeWeights();
        std::vector<double> steps;
        for (size_t i : free) steps.push_back(weightStep(i));
        double k = s.k;
        const int rounds = std::max(1, s.resolve);
        for (int round = 1; round <= rounds; ++round) {
            std::vector<Sample> fitSet = train, heldSet = check;
            if (s.resolve > 0) {
                const ResolveCounts a = resolveSamples(fitSet, weights, s.maxScore, s.texel.threads);
                const ResolveCounts b = resolveSamples(heldSet, weights, s.maxScore, s.texel.threads);
                std::cout << "round " << round << ": quiescence leaves: " << a.kept << " to fit (" << a.moved
                          << " moved, " << a.dropped << " dropped), " << b.kept << " held out (" << b.moved
                          << " moved, " << b.dropped << " dropped)" << std::endl;
                if (fitSet.empty() || heldSet.empty()) throw std::runtime_error("no positions left");
            }
            const Texel fit(fitSet, staticEvalScorer(fitSet), s.texel);
            const Texel held(heldSet, staticEvalScorer(heldSet), s.texel);
            if (k <= 0) k = fit.fitK(weights);
            std::cout << "K " << k << "  error: fit " << fit.error(weights, k) << ", held out "
                      << held.error(weights, k) << "; starting table: fit " << fit.error(start, k) << ", held out "
                      << held.error(start, k) << std::endl;
            fit.descend(weights, free, steps, k, std::cout, start);
            std::cout << "round " << round << " error: fit " << fit.error(weights, k) << ", held out "
                      << held.error(weights, k) << std::endl;
        }

        for (size_t i : free)
            if (weights[i] != start[i])
                std::printf("%3zu %-22s %10s -> %s\n", i, weightName(i).c_str(), formatWeight(start[i]).c_str(),
                            formatWeight(weights[i]).c_str());
        if (s.write) {
            for (size_t i : free) weights[i] = snapWeight(i, weights[i]);
            std::ofstream(weightPath, std::ios::binary) << rewriteWeights(source, literals, weights);
            std::cout << "wrote " << weightPath << std::endl;
        }
    } catch (const std::exception& e) {
        std::cerr << "tune: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
