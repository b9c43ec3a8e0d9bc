// The kovalt program with shorter bounds on "uciok" and "readyok", for the tests of
// those bounds.
#include "../hasty_patience.hpp"
#include "runner/kovalt.hpp"

int main(int argc, char** argv) { return kovalt::kovaltMain(argc, argv, kovalt::testing::hastyPatience()); }
