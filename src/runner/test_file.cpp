#include "runner/test_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>
#include <string>

namespace kovalt {

namespace {

// The reason the last call failed, as the system gives it, after a colon.
std::string reason() { return errno ? std::string(": ") + std::strerror(errno) : ""; }

std::string tooLargeToHold(const std::string& path) {
    return "cannot hold the file '" + path + "' for --loop: it is larger than " +
           std::to_string(TestFile::holdLimit >> 20) + " MiB (run it with --loop 1, once for each pass)";
}

}  // namespace

TestFile::TestFile(const std::string& path, bool hold) : path_(path), held_(hold) {
    // A folder opens like an empty file on this platform; it is no test file.
    std::error_code unknown;
    if (std::filesystem::is_directory(path, unknown))
        throw FileError("cannot open the file '" + path + "': " + std::strerror(EISDIR));
    errno = 0;
    file_.open(path, std::ios::binary);
    if (!file_) throw FileError("cannot open the file '" + path + "'" + reason());
    if (!hold) return;

    // Every pass of --loop judges the lines read here, before the engine starts: a pipe
    // or a FIFO gives its lines once, and a file edited during the run must change no
    // pass. What keeps a file from being held ends the run before the engine starts.
    if (std::filesystem::is_regular_file(path, unknown)) {
        const uintmax_t size = std::filesystem::file_size(path, unknown);
        if (!unknown && size > holdLimit) throw FileError(tooLargeToHold(path));
    }
    char buffer[1 << 16];
    for (;;) {
        errno = 0;
        file_.read(buffer, sizeof buffer);
        text_.append(buffer, static_cast<size_t>(file_.gcount()));
        if (text_.size() > holdLimit) throw FileError(tooLargeToHold(path));
        if (file_.bad()) throw FileError("cannot read the file '" + path + "'" + reason());
        if (!file_) break;
    }
    file_.close();
}

bool TestFile::nextLine(std::string& line) {
    line.clear();
    if (!held_) {
        // Read a character at a time: a lone CR ends its line at once, so a pipe or a
        // FIFO never waits for the character after it. A LF right after it is the rest
        // of a CRLF pair, skipped when it comes.
        std::streambuf& in = *file_.rdbuf();
        errno = 0;
        try {
            for (;;) {
                const int c = in.sbumpc();
                if (c == std::char_traits<char>::eof()) return !line.empty();
                if (afterCr_ && c == '\n') {
                    afterCr_ = false;
                    continue;
                }
                afterCr_ = c == '\r';
                if (c == '\n' || c == '\r') return true;
                line += static_cast<char>(c);
            }
        } catch (const std::ios_base::failure&) {
            // The buffer throws when the system's read fails part-way.
            throw FileError("cannot read the file '" + path_ + "'" + reason());
        }
    }
    if (at_ >= text_.size()) {
        at_ = 0;
        return false;
    }
    const size_t end = std::min(text_.find_first_of("\r\n", at_), text_.size());
    line.assign(text_, at_, end - at_);
    at_ = end + 1;
    if (end < text_.size() && text_[end] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    return true;
}

}  // namespace kovalt
