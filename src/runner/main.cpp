#include <cstdio>

#include "runner/kovalt.hpp"

int main(int argc, char** argv) {
    // Whole result lines reach a pipe before the next position's warnings on standard
    // error, so `kovalt ... 2>&1 | tee` reads in order.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return kovalt::kovaltMain(argc, argv);
}
