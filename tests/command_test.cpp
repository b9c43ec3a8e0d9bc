// How an input line is read as a command, by the idle command loop and by a running
// search alike: the command, and the text its handler gets.
#include <gtest/gtest.h>

#include <string>

#include "uci/command.hpp"

using namespace kovalt;

namespace {

struct Case {
    std::string_view line;
    Command command;
    std::string_view rest;
};

const Case cases[] = {
    // Each command word alone.
    {"uci", Command::uci, ""},
    {"debug on", Command::ignored, " on"},
    {"isready", Command::isready, ""},
    {"setoption name Hash value 32", Command::setoption, " name Hash value 32"},
    {"register later", Command::ignored, " later"},
    {"ucinewgame", Command::ucinewgame, ""},
    {"position startpos moves e2e4", Command::position, " startpos moves e2e4"},
    {"go depth 5", Command::go, " depth 5"},
    {"stop", Command::stop, ""},
    {"ponderhit", Command::ponderhit, ""},
    {"quit", Command::quit, ""},
    {"xboard", Command::xboard, ""},
    // Blanks around the command word.
    {" stop", Command::stop, ""},
    {"stop ", Command::stop, " "},
    {"\tgo\tinfinite", Command::go, "\tinfinite"},
    {"isready\r", Command::isready, "\r"},
    // Words before the command that are no command are passed over.
    {"joho debug on", Command::ignored, " on"},
    {"foo stop", Command::stop, ""},
    {"please quit now", Command::quit, " now"},
    {"1 2 go movetime 10", Command::go, " movetime 10"},
    // The first command word wins; what follows it is its arguments, whatever it spells.
    {"setoption name uci_analysemode value true", Command::setoption, " name uci_analysemode value true"},
    {"setoption name UCI_AnalyseMode value true", Command::setoption, " name UCI_AnalyseMode value true"},
    {"setoption name stop value x", Command::setoption, " name stop value x"},
    {"setoption name quit", Command::setoption, " name quit"},
    {"position startpos moves e2e4 stop", Command::position, " startpos moves e2e4 stop"},
    {"debug stop", Command::ignored, " stop"},
    {"go infinite uci", Command::go, " infinite uci"},
    {"foo go stop", Command::go, " stop"},
    {"ucinewgame uci", Command::ucinewgame, " uci"},
    // A command word inside another word is no command.
    {"algorithm", Command::unknown, "algorithm"},
    {"quitting", Command::unknown, "quitting"},
    {"nonstop", Command::unknown, "nonstop"},
    {"gone depth 3", Command::unknown, "gone depth 3"},
    {"isready?", Command::unknown, "isready?"},
    {"setoptions name Hash value 1", Command::unknown, "setoptions name Hash value 1"},
    {"positionstartpos", Command::unknown, "positionstartpos"},
    // The words are case-sensitive.
    {"UCI", Command::unknown, "UCI"},
    {"Stop", Command::unknown, "Stop"},
    {"hello", Command::unknown, "hello"},
    // The local commands count as the first word only, and whole; they get the line.
    {"perft -d 3", Command::perft, "perft -d 3"},
    {"bench -d 2", Command::bench, "bench -d 2"},
    {"test", Command::test, "test"},
    {" perft -d 1", Command::perft, " perft -d 1"},
    {"testing", Command::unknown, "testing"},
    {"perft2", Command::unknown, "perft2"},
    {"foo perft -d 3", Command::unknown, "foo perft -d 3"},
    {"bench go", Command::bench, "bench go"},
    {"go bench", Command::go, " bench"},
    // Lines that ask nothing.
    {"", Command::none, ""},
    {"# go depth 3", Command::none, "# go depth 3"},
    {"#", Command::none, "#"},
    {"   ", Command::none, "   "},
    {"\t\r", Command::none, "\t\r"},
    // A '#' after a blank is a word like any other.
    {" # note", Command::unknown, " # note"},
};

}  // namespace

TEST(ReadCommand, TheFirstCommandWordDecides) {
    for (const Case& c : cases) {
        const CommandLine read = readCommand(c.line);
        EXPECT_EQ(read.command, c.command) << '"' << c.line << '"';
        EXPECT_EQ(read.rest, c.rest) << '"' << c.line << '"';
    }
}

TEST(ReadCommand, ARunningSearchHearsByTheSameRule) {
    for (const Case& c : cases) {
        const std::string line(c.line);
        Request expected = Request::none;
        switch (c.command) {
            case Command::isready: expected = Request::ready; break;
            case Command::stop: expected = Request::stop; break;
            case Command::ponderhit: expected = Request::ponderhit; break;
            case Command::quit:
            case Command::xboard: expected = Request::quit; break;
            default: break;
        }
        EXPECT_EQ(requestOf(&line), expected) << '"' << c.line << '"';
    }
    // The end of the input ends the search as "quit" does.
    EXPECT_EQ(requestOf(nullptr), Request::quit);
}

TEST(ReadCommand, BytesThatAreNoTextAreWordsLikeAnyOther) {
    const std::string_view withNul("go\0 depth", 9);
    EXPECT_EQ(readCommand(withNul).command, Command::unknown);
    EXPECT_EQ(readCommand("\xff\xfe stop").command, Command::stop);
    EXPECT_EQ(readCommand("\xffstop").command, Command::unknown);
    const std::string longLine = std::string(100000, 'x') + " isready";
    EXPECT_EQ(readCommand(longLine).command, Command::isready);
}
