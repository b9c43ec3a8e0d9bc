#pragma once
// The engine's process: started from an argument vector without a shell, with pipes to
// its standard input and output; ended and reaped, also from a signal handler.
#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kovalt {

struct Child {
    pid_t pid = -1;
    int input = -1;   // write end of the child's standard input
    int output = -1;  // read end of the child's standard output
};

// Starts the program command[0] (looked up in the search path when it has no folder
// part) with the arguments. The child ends when the runner dies, however it dies (on
// Linux). Throws std::system_error, saying what could not be done, when there is no
// child.
Child startChild(const std::vector<std::string>& command);

// Gives the child the grace to end by itself, then sends SIGTERM, then SIGKILL; the
// child is always reaped.
void endChild(pid_t pid, std::chrono::milliseconds grace);

// Ends every child that was started and is not yet reaped, at once: the way out of a
// signal handler, so it makes only async-signal-safe calls.
void endAllChildren() noexcept;

}  // namespace kovalt
