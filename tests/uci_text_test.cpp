// The front end's text readers: the option name and value of "setoption", the
// Affinity text, and the positions the search is not given.
#include <gtest/gtest.h>

#include "board/board.hpp"
#include "board/searchable.hpp"
#include "uci/uci.hpp"
#include "util/convert.hpp"

using namespace kovalt;

TEST(SetoptionText, NameAndValue) {
    struct Case {
        std::string_view text, name, value;
    };
    const Case cases[] = {
        {" name Hash value 32", "hash", "32"},
        {" name HASH value 32\n", "hash", "32"},
        {" name Clear Hash", "clear hash", "name clear hash"},
        {" name  Ponder  value  TRUE ", "ponder", "true"},
        {" name Affinity value 2:3", "affinity", "2:3"},
        {"", "", ""},
        {" na", "", "na"},
        // The keywords are lower case only; "value" counts only after "name".
        {" NAME Hash VALUE 32", "", "name hash value 32"},
        {" value 5 name Threads", "threads", "5 name threads"},
    };
    for (const Case& c : cases) {
        const OptionText o = readOptionText(c.text);
        EXPECT_EQ(o.name, c.name) << c.text;
        EXPECT_EQ(o.value, c.value) << c.text;
    }
}

TEST(SetoptionText, Affinity) {
    EXPECT_EQ(readAffinity("0").step, 0);
    EXPECT_EQ(readAffinity("3").step, 3);
    EXPECT_EQ(readAffinity("3").offset, 0);
    EXPECT_EQ(readAffinity("2:5").offset, 2);
    EXPECT_EQ(readAffinity("2:5").step, 5);
    for (const std::string_view bad : {"", "x", "1:", ":1", "1:2:3", "99999999999"})
        EXPECT_THROW(readAffinity(bad), ConversionError) << bad;
}

TEST(PositionCheck, PositionsTheSearchIsNotGiven) {
    struct Case {
        std::string_view fen;
        bool searchable;
    };
    const Case cases[] = {
        {Board::startFen, true},
        {"4k3/8/8/8/8/8/8/P3K3 w - - 0 1", false},                        // pawn on the first rank
        {"p3k3/8/8/8/8/8/8/4K3 w - - 0 1", false},                        // pawn on the last rank
        {"QQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/PPPPPPPP/k3K3 w - - 0 1", false},  // 27 white men
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/1NNN1K2 w - - 0 1", false},     // a third knight, no pawn missing
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", false},       // a second queen, no pawn missing
        {"4k3/pppppppp/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1", true},        // ... and with one missing
        {"4k3/pppppppp/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", false},        // nine pawns
        {"rnbqkbnr/pppppppp/8/8/8/8/1PPPPPPP/RNBQKBNQ w - - 0 1", true}, // a promoted queen for the a-pawn
    };
    for (const Case& c : cases) {
        Board board;
        board.set(c.fen);
        EXPECT_EQ(unsearchable(board).empty(), c.searchable) << c.fen;
    }
}
