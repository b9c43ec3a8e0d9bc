#include "runner/output.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace kovalt {

OutputError::OutputError(int e)
    : std::runtime_error(std::string("cannot write to standard output: ") + std::strerror(e)), error(e) {}

void flushOutput(std::FILE* out) {
    errno = 0;
    // A write that failed inside an earlier call leaves the error flag; the flush then
    // tries what is left again, which tells why.
    if (std::fflush(out) != 0 || std::ferror(out)) throw OutputError(errno != 0 ? errno : EIO);
}

}  // namespace kovalt
