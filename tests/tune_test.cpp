// The tuner's parts: the free weights, the weight table's source, the data set and the
// fitting itself on a model whose best weights are known.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <memory>

#include "board/board.hpp"
#include "search/eval.hpp"
#include "search/weight.hpp"
#include "tune/dataset.hpp"
#include "tune/evaluator.hpp"
#include "tune/layout.hpp"
#include "tune/resolve.hpp"
#include "tune/texel.hpp"
#include "tune/weightfile.hpp"
#include "runner_helpers.hpp"

using namespace kovalt::tune;

TEST(TuneLayout, FreeWeightsAreTheUnquotedOnes) {
    namespace weight = kovalt::weight;
    using kovalt::Piece;
    const weight::Half& o = weight::opening;
    const weight::Half& g = weight::endgame;
    const std::vector<size_t> free = freeWeights();
    EXPECT_EQ(free.size(), 148u);
    size_t next = 0;
    for (int i = 0; i < weight::size; ++i)
        if (!weight::isFixed(i)) {
            ASSERT_LT(next, free.size());
            EXPECT_EQ(free[next++], static_cast<size_t>(i)) << "the free entries are the table's tunable ones";
        }
    struct Case {
        int index;
        bool fixed;
        const char* name;
    } cases[] = {
        {o.material, true, "op material pawn"},
        {o.pawnPush(0), true, "op pawn push 0"},
        {o.feature(1, Piece::pawn), false, "op V1 pawn"},
        {o.feature(1, Piece::knight), true, "op V1 knight"},
        {o.feature(1, Piece::bishop), false, "op V1 bishop"},
        {o.feature(1, Piece::king), true, "op V1 king"},
        {o.slope(0), true, "op linear 0"},
        {o.feature(7, Piece::pawn), false, "op V7 pawn"},
        {o.feature(7, Piece::knight), true, "op V7 knight"},
        {o.feature(7, Piece::king), true, "op V7 king"},
        {o.feature(0, Piece::pawn), false, "op V0 pawn"},
        {o.feature(0, Piece::knight), true, "op V0 knight"},
        {o.shelter, true, "op king safety 0"},
        {o.factor(7), true, "op square factor 7"},
        {o.developmentEntry(5), true, "op development 5"},
        {o.bonus(1), false, "op class 1 bonus"},
        {o.bonus(8), true, "op class 8 bonus"},
        {o.bonus(12), false, "op class 12 bonus"},
        {o.scale(8), true, "op class 8 scale"},
        {o.scale(23), false, "op class 23 scale"},
        {o.bishopTerm(0), true, "op bishop 0"},
        {o.tempo, true, "op tempo"},
        {g.material, true, "eg material pawn"},
        {g.feature(1, Piece::pawn), false, "eg V1 pawn"},
        {g.kingToPawns, true, "eg king safety 2"},
        {g.factor(4), true, "eg square factor 4"},
        {g.bonus(1), false, "eg class 1 bonus"},
        {g.bonus(8), true, "eg class 8 bonus"},
        {g.scale(23), false, "eg class 23 scale"},
        {g.tempo, true, "eg tempo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(weight::isFixed(c.index), c.fixed) << c.name;
        EXPECT_EQ(weightName(static_cast<size_t>(c.index)), c.name) << c.index;
    }
    const size_t plain = static_cast<size_t>(o.feature(1, Piece::pawn)), scale = static_cast<size_t>(o.scale(1));
    EXPECT_DOUBLE_EQ(weightStep(plain), 0.01);
    EXPECT_DOUBLE_EQ(weightStep(scale), 1.0 / 64);
    EXPECT_DOUBLE_EQ(snapWeight(plain, 0.0412), 66 / 1600.0);
    EXPECT_DOUBLE_EQ(snapWeight(plain, -0.0412), -66 / 1600.0);
    EXPECT_DOUBLE_EQ(snapWeight(scale, -0.5006), -513 / 1024.0);
}

TEST(TuneWeightFile, FindsAndRewritesOnlyTheTableNumbers) {
    const std::string text =
        "// weights: not this line, 1.5\n"
        "namespace k { constexpr int other[2] = {7, 8};\n"
        "const std::array<double, 4> weights = {\n"
        "    1.0, -0.25,  // pawn \"x\" 3.0\n"
        "    /* 9.9 */ .5, 2e-3\n"
        "};\n"
        "int after = 4; }\n";
    const std::vector<Literal> found = findWeights(text, "weights");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_DOUBLE_EQ(found[0].value, 1.0);
    EXPECT_DOUBLE_EQ(found[1].value, -0.25);
    EXPECT_DOUBLE_EQ(found[2].value, 0.5);
    EXPECT_DOUBLE_EQ(found[3].value, 0.002);
    const std::string rewritten = rewriteWeights(text, found, {1.0, -0.3125, 0.0, 0.04125});
    EXPECT_EQ(rewritten,
              "// weights: not this line, 1.5\n"
              "namespace k { constexpr int other[2] = {7, 8};\n"
              "const std::array<double, 4> weights = {\n"
              "    1.0, -0.3125,  // pawn \"x\" 3.0\n"
              "    /* 9.9 */ 0.0, 0.04125\n"
              "};\n"
              "int after = 4; }\n");
    EXPECT_THROW(rewriteWeights(text, found, {1.0}), std::invalid_argument);
    EXPECT_TRUE(findWeights("int x = 3;", "weights").empty());
    EXPECT_TRUE(findWeights("auto weights = values(); int y[] = {1};", "weights").empty());
    EXPECT_EQ(formatWeight(0.0652), "0.0652");
    EXPECT_EQ(formatWeight(-2.0), "-2.0");
    EXPECT_EQ(formatWeight(0.123456), "0.123456");
    EXPECT_EQ(formatWeight(66 / 1600.0), "0.04125");
}

TEST(TuneDataset, SamplesFromGames) {
    int cp = 0;
    EXPECT_TRUE(commentScore("+0.35/12 0.52s", cp));
    EXPECT_EQ(cp, 35);
    EXPECT_TRUE(commentScore("-1.20/7 0.01s", cp));
    EXPECT_EQ(cp, -120);
    EXPECT_FALSE(commentScore("+M3/20 0.10s", cp));
    EXPECT_FALSE(commentScore("book/0 0.00s", cp));

    const std::string pgn =
        "[Result \"0-1\"]\n\n1. e4 {+0.30/5 0.1s} e5 {-0.20/5 0.1s} 2. Nf3 {+0.40/5 0.1s} Nc6 {-0.10/5 0.1s} "
        "3. Bb5 {+0.30/5 0.1s} d6 {-0.10/5 0.1s} 4. Bxc6+ {+0.20/5 0.1s} bxc6 {-0.30/5 0.1s} 0-1\n\n"
        "[Result \"*\"]\n\n1. d4 d5 *\n";
    Filter f;
    f.skipPlies = 2;
    std::vector<Sample> samples;
    std::vector<uint64_t> keys;
    EXPECT_EQ(addSamples(pgn, f, samples, keys), 1);
    // Plies 2..7: Nf3, Nc6, Bb5, d6 are quiet; Bxc6+ is a capture; bxc6 answers a check.
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_FLOAT_EQ(samples[0].result, 0.0f);
    EXPECT_TRUE(samples[0].hasScore);
    EXPECT_FLOAT_EQ(samples[0].score, 40.0f);   // white to move, white's view
    EXPECT_FLOAT_EQ(samples[1].score, 10.0f);   // black's -0.10 seen from white
    EXPECT_EQ(samples[0].fen, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
    // The same game again adds no position twice.
    EXPECT_EQ(addSamples(pgn, f, samples, keys), 1);
    EXPECT_EQ(samples.size(), 4u);
}

TEST(TuneTexel, RecoversScaleAndWeightOfAKnownModel) {
    // Labels are the logistic of 2 x at K = 1; the model scores w x.
    std::vector<Sample> samples;
    std::vector<double> x;
    for (int i = -40; i <= 40; ++i) {
        x.push_back(i * 10.0);
        samples.push_back({"", static_cast<float>(logistic(2 * i * 10.0, 1.0)), 0, false});
    }
    const Scorer scorer = [&](const std::vector<double>& w, size_t begin, size_t end, double* out) {
        for (size_t i = begin; i < end; ++i) out[i - begin] = w[0] * x[i];
    };
    TexelOptions options;
    options.threads = 3;
    options.passes = 400;
    options.maxSteps = 1000;
    const Texel texel(samples, scorer, options);
    std::vector<double> w{1.0};
    EXPECT_NEAR(texel.fitK(w), 2.0, 2e-3);
    std::ostringstream log;
    const double e = texel.descend(w, {0}, {0.01}, 1.0, log);
    EXPECT_NEAR(w[0], 2.0, 1e-9 + 0.005);
    EXPECT_LT(e, 1e-6);
    EXPECT_NE(log.str().find("pass 1:"), std::string::npos);

    // Bounded: at most two steps from the start, one per pass.
    options.maxSteps = 2;
    options.stepsPerPass = 1;
    const Texel bounded(samples, scorer, options);
    std::vector<double> v{1.0};
    bounded.descend(v, {0}, {0.01}, 1.0, log);
    EXPECT_NEAR(v[0], 1.02, 1e-12);

    // The bound counts from the origin given, not from where this descent starts.
    std::vector<double> resumed{1.02};
    bounded.descend(resumed, {0}, {0.01}, 1.0, log, {1.0});
    EXPECT_NEAR(resumed[0], 1.02, 1e-12);

    // The l2 price holds a weight back where the error gains less than the price.
    options = TexelOptions{};
    options.threads = 2;
    options.passes = 400;
    options.maxSteps = 1000;
    options.l2 = 1.0;  // far beyond any gain of one step
    const Texel priced(samples, scorer, options);
    std::vector<double> held{1.0};
    priced.descend(held, {0}, {0.01}, 1.0, log);
    EXPECT_EQ(held[0], 1.0);
    EXPECT_NEAR(priced.price({1.05}, {1.0}, {0}, {0.01}), 25.0, 1e-9);
    options.l2 = 1e-7;  // cheap: the fit goes most of the way
    const Texel cheap(samples, scorer, options);
    std::vector<double> far{1.0};
    cheap.descend(far, {0}, {0.01}, 1.0, log);
    EXPECT_GT(far[0], 1.8);
    EXPECT_LE(far[0], 2.0 + 1e-9);
}

TEST(TuneEvaluator, TheEnginesEvaluatorOfACandidateVector) {
    using kovalt::EvalWeights;
    const std::vector<double> builtIn(kovalt::weights.begin(), kovalt::weights.end());
    const auto fresh = std::make_unique<kovalt::Eval>(65538);
    const auto model = evaluatorFor(builtIn);
    EXPECT_TRUE(static_cast<const EvalWeights&>(*model) == static_cast<const EvalWeights&>(*fresh));
    EXPECT_EQ(model->pawnCache().size(), fresh->pawnCache().size());

    // Every entry counts: a free one and a fixed one land in their fields alike.
    std::vector<double> changed = builtIn;
    changed[static_cast<size_t>(kovalt::weight::opening.feature(1, kovalt::Piece::bishop))] += 0.5;
    changed[static_cast<size_t>(kovalt::weight::opening.feature(1, kovalt::Piece::knight))] += 0.5;
    const auto moved = evaluatorFor(changed);
    EXPECT_EQ(moved->pieceWeights[kovalt::Piece::bishop][1].opening, fresh->pieceWeights[kovalt::Piece::bishop][1].opening + 800);
    EXPECT_EQ(moved->pieceWeights[kovalt::Piece::knight][1].opening, fresh->pieceWeights[kovalt::Piece::knight][1].opening + 800);

    EXPECT_THROW(evaluatorFor(std::vector<double>(builtIn.begin(), builtIn.end() - 1)), std::invalid_argument);
    EXPECT_THROW(evaluatorFor({}), std::invalid_argument);
}

TEST(TuneEvaluator, ScoresFromWhitesView) {
    // The same position with either side to move scores the same way round for white,
    // apart from the side-to-move bonus.
    std::vector<Sample> samples = {{"4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", 1, 0, false},
                                   {"4k3/8/8/8/8/8/8/QQQ1K3 b - - 0 1", 1, 0, false}};
    const Scorer scorer = staticEvalScorer(samples);
    const std::vector<double> builtIn(kovalt::weights.begin(), kovalt::weights.end());
    double out[2];
    scorer(builtIn, 0, 2, out);
    EXPECT_GT(out[0], 1000);
    EXPECT_GT(out[1], 1000);
}

TEST(TuneResolve, QuiescenceLeaves) {
    const std::vector<double> builtIn(kovalt::weights.begin(), kovalt::weights.end());
    const auto eval = evaluatorFor(builtIn);
    auto board = std::make_unique<kovalt::Board>();
    const auto resolve = [&](const char* fen) {
        board->set(fen);
        eval->set(*board);
        return resolveQuiet(*board, *eval);
    };

    // A queen left hanging: the leaf is after its capture, and the score is the static
    // evaluation there.
    Resolved r = resolve("4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1");
    EXPECT_EQ(r.leafPlies, 1);
    EXPECT_FALSE(r.mate);
    EXPECT_EQ(board->toFen(), "4k3/8/8/3R4/8/8/8/4K3 b - - 0 1");
    eval->set(*board);
    EXPECT_EQ(r.score, -(*eval)(*board, -fullWindow, fullWindow));
    EXPECT_GT(r.score, 300);

    // A pawn defended by a pawn is not worth the rook: the position stays.
    r = resolve("4k3/4p3/3p4/8/8/8/3R4/4K3 w - - 0 1");
    EXPECT_EQ(r.leafPlies, 0);
    EXPECT_EQ(board->toFen(), "4k3/4p3/3p4/8/8/8/3R4/4K3 w - - 0 1");

    // A mated side to move is reported as such.
    r = resolve("R5k1/5ppp/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_TRUE(r.mate);

    // Samples: in check at the root, mated or beyond the score bound are dropped; the
    // others keep their labels, with the leaf in place of the position.
    std::vector<Sample> samples = {
        {"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", 1, 0, false},   // resolves to the capture
        {"4k3/4p3/3p4/8/8/8/3R4/4K3 w - - 0 1", 0.5f, 0, false},  // quiet already
        {"4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", 0, 0, false},      // in check
        {"4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1", 1, 0, false},     // beyond the bound
    };
    const ResolveCounts counts = resolveSamples(samples, builtIn, 1500, 2);
    EXPECT_EQ(counts.kept, 2u);
    EXPECT_EQ(counts.moved, 1u);
    EXPECT_EQ(counts.dropped, 2u);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].fen, "4k3/8/8/3R4/8/8/8/4K3 b - - 0 1");
    EXPECT_FLOAT_EQ(samples[0].result, 1.0f);
    EXPECT_EQ(samples[1].fen, "4k3/4p3/3p4/8/8/8/3R4/4K3 w - - 0 1");
    EXPECT_FLOAT_EQ(samples[1].result, 0.5f);
}

TEST(TuneWeightFile, ReadsTheEnginesOwnTable) {
    const std::string text = kovalt::testing::readFile(std::string(KOVALT_SOURCE_DIR) + "/" + weightSourcePath);
    const std::vector<Literal> found = findWeights(text);
    const size_t count = kovalt::weights.size();
    ASSERT_EQ(found.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_DOUBLE_EQ(found[i].value, kovalt::weights[i]) << i;
    // Rewriting with the same values keeps every value.
    std::vector<double> values;
    for (const Literal& l : found) values.push_back(l.value);
    const std::vector<Literal> again = findWeights(rewriteWeights(text, found, values));
    ASSERT_EQ(again.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(again[i].value, kovalt::weights[i]) << i;
}
