/*
 * Program entry point: runs kovaltMain on the command line with the engine's default patience and
 * returns its result as the exit status.
 */
#include "runner/kovalt.hpp"

int main(int argc, char** argv) { return kovalt::kovaltMain(argc, argv); }
