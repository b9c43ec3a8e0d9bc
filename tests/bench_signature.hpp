// The engine's regression signature: the nodes searched by "bench" over the bench
// positions at a fixed depth, one thread, a table of a fixed size cleared for each
// position. Any change of the search or of what it calls (evaluation, move order,
// table) changes it: such a commit updates the figure here and quotes it in its
// message. The engine test runs the command, the search test the same searches in
// process; both hold the figure from here.
#pragma once

#include <cstdint>
#include <string>

namespace kovalt::testing {

inline constexpr int benchDepth = 6;
inline constexpr uint64_t benchMegabytes = 16;
inline constexpr int benchThreads = 1;
inline constexpr uint64_t benchSignature = 111454;

// The engine's command that yields the signature.
inline std::string benchCommand() {
    return "bench -d " + std::to_string(benchDepth) + " -h " + std::to_string(benchMegabytes) + " -c " +
           std::to_string(benchThreads);
}

}  // namespace kovalt::testing
