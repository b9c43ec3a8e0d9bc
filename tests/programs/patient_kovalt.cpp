// The kovalt program with a start bound that allows for a sanitizer build of the engine
// on a loaded machine, for the tests that run our own engine through it.
#include "../hasty_patience.hpp"
#include "runner/kovalt.hpp"

int main(int argc, char** argv) { return kovalt::kovaltMain(argc, argv, kovalt::testing::patientPatience()); }
