/*
 * Tests the command-line option parser and the generic argument parser under it. Helpers put a
 * program name in front of the test words, build a mutable argv for parseOptions, capture
 * writeUsage output into a string, and turn a thrown OptionError into its message. The tests cover
 * default values, the accepted spellings, the error texts, number checks, and how timeBonus and
 * checkTogether agree. They also check the usage text, the "go" limits built from the options, and
 * parseArguments run directly on OptionSpec tables, both ignoring case and with exact case.
 */
#include "runner/options.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "usage_text.hpp"
#include "util/options.hpp"

using namespace kovalt;

namespace {

// The words are taken by value so the program name can be inserted and each string can hand out a
// writable char* through data(). The vector outlives argv, because parseOptions returns before
// parse does.
Options parse(std::vector<std::string> words) {
    // argv[0] is the program name, so parseOptions finds the test words from index 1 on.
    words.insert(words.begin(), "kovalt");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    return parseOptions(static_cast<int>(argv.size()), argv.data());
}

// open_memstream grows a heap buffer while writeUsage writes to it. text and size are read only
// after fclose, and the buffer is released with free, as that stream requires.
std::string usage(const Options& o, const char* program = "./kovalt") {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    writeUsage(out, program, o);
    // Closing flushes the stream; until then text and size may not yet hold the full output.
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    // Puts a space only between words, so {"-t", "0.5"} becomes "-t 0.5"; the result labels
    // failing cases.
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// Only OptionError is caught; any other exception leaves the test. "no error" marks input that
// parsed cleanly.
std::string message(std::vector<std::string> words) {
    try {
        parse(std::move(words));
    } catch (const OptionError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(Options, DefaultsWithoutArguments) {
    const Options o = parse({});
    EXPECT_EQ(o.engine, "");
    EXPECT_EQ(o.file, "");
    // An infinite move time, depth 127 and nodes at UINT64_MAX are the values GoLimits turns into
    // no limit at all.
    EXPECT_TRUE(std::isinf(o.movetime));
    EXPECT_EQ(o.depth, 127);
    EXPECT_EQ(o.nodes, UINT64_MAX);
    EXPECT_EQ(o.hash, 256);
    EXPECT_EQ(o.cpu, 1);
    EXPECT_EQ(o.loop, 1);
    EXPECT_FALSE(o.analyse || o.MEA || o.bonus || o.verbose || o.quiet || o.version || o.help || o.debug);
}

TEST(Options, LongShortAndEqualsForms) {
    // Mixes all four spellings: "--name value", "-x value", "--name=value" and "-x=value". Flags
    // are given bare.
    const Options o = parse({"--engine", "sf", "-f", "a.epd", "--movetime=2.5", "-d", "10", "--nodes", "5000",
                             "-H=64", "--cpu", "4", "-a", "--MEA", "-b", "--loop=3", "-v", "--quiet", "-V", "-g"});
    EXPECT_EQ(o.engine, "sf");
    EXPECT_EQ(o.file, "a.epd");
    EXPECT_EQ(o.movetime, 2.5);
    EXPECT_EQ(o.depth, 10);
    EXPECT_EQ(o.nodes, 5000u);
    EXPECT_EQ(o.hash, 64);
    EXPECT_EQ(o.cpu, 4);
    EXPECT_TRUE(o.analyse && o.MEA && o.bonus && o.verbose && o.quiet && o.version && o.debug);
    EXPECT_EQ(o.loop, 3);
    // Only -h asks for help; -H here set the hash size.
    EXPECT_FALSE(o.help);
}

TEST(Options, NamesAreCaseSensitive) {
    EXPECT_EQ(parse({"-H", "32"}).hash, 32);
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"-M"}).MEA);
    // --MEA and -M are accepted but --mea is not, so long names must match case exactly too.
    EXPECT_EQ(message({"--mea"}), "Unrecognized option --mea");
}

TEST(Options, ErrorMessages) {
    EXPECT_EQ(message({"-x"}), "Unrecognized option -x");
    EXPECT_EQ(message({"--speed", "3"}), "Unrecognized option --speed");
    // A long name after a single dash is refused rather than read as a run of short flags.
    EXPECT_EQ(message({"-depth", "3"}), "Unrecognized option -depth");
    EXPECT_EQ(message({"--depth"}), "Missing value for argument --depth");
    // A value option as the last word has nothing to take, and the message names it as it was
    // written.
    EXPECT_EQ(message({"-e", "sf", "-f"}), "Missing value for argument -f");
}

// A number that does not read, or a negative one, is refused naming its option; 0 is
// taken.
TEST(Options, BadAndNegativeNumbersNameTheOption) {
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--depth", "ten"}, "--depth: conversion error: 'ten' is not a 32-bit integer"},
        {{"-t", "1s"}, "--movetime: conversion error: '1s' is not a decimal number"},
        {{"-n", "-x"}, "--nodes: conversion error: '-x' is not an unsigned 64-bit integer"},
        {{"--loop", "-1"}, "--loop must not be negative: -1"},
        {{"-d", "-1"}, "--depth must not be negative: -1"},
        {{"--movetime=-0.5"}, "--movetime must not be negative: -0.5"},
        {{"-t", "-inf"}, "--movetime must not be negative: -inf"},
        {{"--nodes", "-1"}, "--nodes must not be negative: -1"},
        {{"-H", "-5"}, "--hash must not be negative: -5"},
        {{"--cpu", "-2"}, "--cpu must not be negative: -2"},
    };
    // The joined words follow each failure so the failing case can be identified.
    for (const auto& c : cases) EXPECT_EQ(message(c.words), c.message) << joined(c.words);
    // "-0" passes the not-negative check, and -0.0 compares equal to 0.0 below. All six limits
    // accept 0.
    const Options zero = parse({"-l", "0", "-d", "0", "-t", "-0", "-n", "0", "-H", "0", "-c", "0"});
    // Negative values are refused, so a sum of 0 means each of the four is 0.
    EXPECT_EQ(zero.loop + zero.depth + zero.hash + zero.cpu, 0);
    EXPECT_EQ(zero.nodes, 0u);
    EXPECT_EQ(zero.movetime, 0.0);
}

// A word that belongs to no option, and a number that is not finite, are refused: the
// run would otherwise test less than asked, or wait for ever on a bare "go".
TEST(Options, StrayWordsAndEndlessNumbersAreRefused) {
    // Each message starts with the stray word in quotes, so an empty word gives a message that
    // starts with two quotes.
    const std::string stray = "' belongs to no option; an option takes one value at most";
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"-f", "a.epd", "b.epd"}, "'b.epd" + stray},
        {{"-t", "0.5", "1"}, "'1" + stray},
        {{"stray", "-d", "3"}, "'stray" + stray},
        {{"-e", "sf", "-"}, "'-" + stray},
        {{"-e", "sf", ""}, "'" + stray},
        {{"-e", "sf", "--", "x"}, "'x" + stray},
        {{"-t", "nan"}, "--movetime must be a finite number: nan"},
        {{"-t", "-nan"}, "--movetime must be a finite number: -nan"},
        {{"-t", "inf"}, "--movetime must be a finite number: inf"},
        {{"--movetime=Infinity"}, "--movetime must be a finite number: Infinity"},
        {{"-t", "1e999"}, "--movetime: conversion error: '1e999' is not a number within the double range"},
        {{"-t", "0x1p3"}, "--movetime: conversion error: '0x1p3' is not a decimal number"},
        {{"-d", "inf"}, "--depth: conversion error: 'inf' is not a 32-bit integer"},
        {{"--depth=1e3"}, "--depth: conversion error: '1e3' is not a 32-bit integer"},
        {{"-n", "nan"}, "--nodes: conversion error: 'nan' is not an unsigned 64-bit integer"},
        {{"-H", "0x10"}, "--hash: conversion error: '0x10' is not a 32-bit integer"},
        {{"--cpu=inf"}, "--cpu: conversion error: 'inf' is not a 32-bit integer"},
        {{"-l", "1e999"}, "--loop: conversion error: '1e999' is not a 32-bit integer"},
        {{"-q=maybe"}, "conversion error: 'maybe' is not true or false"},
    };
    // The number errors name the type expected: "1e999" reads as a double but overflows, while
    // "0x1p3" is refused as not decimal.
    for (const auto& c : cases) EXPECT_EQ(message(c.words), c.message) << joined(c.words);
    // A finite number reads, however large or small; "--" with nothing after it is no word.
    EXPECT_EQ(parse({"-t", "1e300", "--"}).movetime, 1e300);
    // A value too small for a double becomes 0.0 and is accepted, unlike an overflowing one.
    EXPECT_EQ(parse({"-t", "1e-400"}).movetime, 0.0);
}

// The time bonus scales the lock time by the move time: in MEA mode without a move time
// above 0 the run is refused, unless a depth or node limit has dropped the bonus.
TEST(Options, TimeBonusNeedsAMoveTime) {
    // bonus is what timeBonus must return, and refused says whether checkTogether must throw.
    const struct {
        std::vector<std::string> words;
        bool bonus;
        bool refused;
    } cases[] = {
        {{"-M", "-b"}, true, true},
        {{"-M", "-b", "-d", "127"}, true, true},
        {{"-M", "-b", "-t", "0"}, true, true},
        {{"-M", "-b", "-t", "0.001"}, true, false},
        {{"-M", "-b", "-d", "200"}, false, false},
        {{"-M", "-b", "-n", "1000"}, false, false},
        {{"-b"}, true, false},  // no MEA score to weigh
        {{"-M"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.words));
        const Options o = parse(c.words);
        // A depth below 127 or a node limit turns the bonus off. Depth 127 is the default and
        // leaves it on, so the case with -d 127 is still refused.
        EXPECT_EQ(timeBonus(o), c.bonus);
        if (c.refused) {
            try {
                checkTogether(o);
                // Reached only when checkTogether returns without throwing.
                ADD_FAILURE() << "not refused";
            } catch (const OptionError& e) {
                EXPECT_STREQ(e.what(), "--bonus weighs the MEA points by the move time: it needs --movetime above 0");
            }
        } else {
            EXPECT_NO_THROW(checkTogether(o));
        }
    }
}

TEST(Options, UsageShowsParsedValues) {
    // usageText holds the expected text for all default options with the program name "./kovalt".
    const std::string expected = kovalt::testing::usageText("./kovalt");
    EXPECT_EQ(usage(parse({})), expected);

    // Every option is moved off its default so each "(default ...)" note can be checked against
    // the parsed value.
    const std::string changed = usage(parse({"--depth", "10", "-t", "0.123456789", "-n", "99", "-H", "8", "-c", "3",
                                             "-M", "-b", "-l", "0", "-v", "-q", "-g"}));
    // 0.123456789 is shown as 0.123457, six significant digits. The byte escape is split from the
    // following "0" literal so the digit is not read as part of the hex escape.
    for (const char* line : {"(default: 0.123457)\n", "per move (default: 10)\n", "(default: 99)\n", "(default 8 MB)\n",
                             "(default 3 cpu)\n", "MEA score (default true)\n", "MEA Score (default true)\n",
                             "(default \xc3\x97" "0)\n", "More verbose output (default: true)\n",
                             "Less verbose output (default: true)\n", "debug file (default: true)\n"})
        EXPECT_NE(changed.find(line), std::string::npos) << line;
    // 2.5 is printed without trailing zeros.
    EXPECT_EQ(usage(parse({"-t", "2.5"})).find("(default: 2.5)\n") != std::string::npos, true);
}

TEST(Options, GoLimits) {
    struct Case {
        std::vector<std::string> words;
        const char* limits;
    } cases[] = {
        {{}, ""},
        {{"--depth", "127"}, ""},
        {{"--depth", "200"}, ""},
        {{"--depth", "126"}, " depth 126"},
        {{"--nodes", "18446744073709551615"}, ""},
        {{"--nodes", "100000"}, " nodes 100000"},
        {{"--movetime", "1.5"}, " movetime 1500"},
        {{"--movetime", "0.0015"}, " movetime 1"},
        {{"--movetime", "0.0009"}, " movetime 0"},
        {{"--movetime", "1e300"}, " movetime 9223372036854775807"},
        {{"-d", "8", "-n", "7", "-t", "2.5"}, " depth 8 nodes 7 movetime 2500"},
    };
    // Move time goes from seconds to whole milliseconds with truncation: 0.0015 gives 1 and 0.0009
    // gives 0. 1e300 is capped at the largest int64 value, and limits appear in the order depth,
    // nodes, movetime.
    for (const auto& c : cases) EXPECT_EQ(goLimits(parse(c.words)), c.limits) << c.limits;
}

// The parser itself, as the engine's local commands use it: names without regard to
// case, and a text option that runs over several words.
TEST(OptionParser, NamesWithoutRegardToCaseFirstOptionTakesTheWord) {
    uint64_t hash = 0;
    bool help = false;
    int32_t depth = 0;
    // With NameCase::ignored, both 'h' and 'H' match "-h". The table order decides, so hash,
    // listed before help, takes "-h" and its value 64.
    const OptionSpec options[] = {{"depth", 'd', &depth}, {"hash", 'H', &hash}, {"help", 'h', &help}};
    const std::string_view words[] = {"-h", "64", "--DEPTH=3", "--Help"};
    parseArguments(words, options, NameCase::ignored);
    EXPECT_EQ(hash, 64u);  // -h is the hash: it comes first in the list
    EXPECT_EQ(depth, 3);
    EXPECT_TRUE(help);
    const std::string_view exact[] = {"-D", "3"};
    // With exact case, "-D" matches no short name, so the call throws.
    EXPECT_THROW(parseArguments(exact, options, NameCase::exact), OptionError);
}

// The words that belong to no option come back in their order, those after "--"
// included; an optional text stays empty unless its option is given.
TEST(OptionParser, WordsThatBelongToNoOptionComeBack) {
    int32_t depth = 0;
    std::optional<std::string> time, nodes;
    const OptionSpec options[] = {{"depth", 'd', &depth}, {"time", 't', &time}, {"nodes", 'n', &nodes}};
    // "--time=" sets time to an empty string rather than leaving it unset. After "--", "-d 4" is
    // passed back untouched, so depth stays 3.
    const std::string_view words[] = {"a", "-d", "3", "b", "-", "--time=", "--", "-d", "4"};
    const auto passedOver = parseArguments(words, options, NameCase::exact);
    EXPECT_EQ(passedOver, (std::vector<std::string_view>{"a", "b", "-", "-d", "4"}));
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(time, std::optional<std::string>(""));
    EXPECT_EQ(nodes, std::nullopt);
}

TEST(OptionParser, TextRunsOverTheWordsThatFollowUpToTheNextOption) {
    struct Case {
        std::vector<std::string_view> words;
        std::string fen;
        int32_t depth;
    } cases[] = {
        {{"--fen", "8/8/8/8/8/8/8/K1k5", "w", "-", "-", "0", "1", "-d", "3"}, "8/8/8/8/8/8/8/K1k5 w - - 0 1", 3},
        {{"-f=8/8/8/8/8/8/8/K1k5", "b", "-", "e3", "--depth", "2"}, "8/8/8/8/8/8/8/K1k5 b - e3", 2},
        // At most the value and five more words; a negative number is no option.
        {{"-f", "a", "b", "c", "d", "-5", "f", "g"}, "a b c d -5 f", 0},
        {{"-d", "4", "-f", "x"}, "x", 4},
    };
    for (const Case& c : cases) {
        std::string fen;
        int32_t depth = 0;
        // The trailing 5 lets the text option take up to five more words after its value, stopping
        // earlier at the next option. A word like "-5" counts as text, not as an option.
        const OptionSpec options[] = {{"fen", 'f', &fen, 5}, {"depth", 'd', &depth}};
        parseArguments(c.words, options, NameCase::ignored);
        EXPECT_EQ(fen, c.fen);
        EXPECT_EQ(depth, c.depth);
    }
}
