#pragma once
// The runner's test file: opened before the engine starts, and read as its one pass
// goes or, for the passes of --loop, read whole at once and held.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kovalt {

// A test file that cannot be opened, read to its end or held; it ends the run.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TestFile {
public:
    // The most of a file that is held for the passes of --loop: far beyond any suite
    // that a run of several passes can get through.
    static constexpr uintmax_t holdLimit = uintmax_t{256} << 20;

    // Opens the file, and with `hold` reads it whole. Throws FileError for a file that
    // does not open or is a folder, and, when held, for one that cannot be read to its
    // end or is larger than the limit.
    TestFile(const std::string& path, bool hold);

    // The next line of the pass, without its ending; false at the end of the file. A
    // line ends with LF, CRLF or a CR alone (as old Mac editors save a file), in any
    // mix. A held file starts again at its first line after the end;
    // one read as it goes gives its lines once. Throws FileError when the file fails
    // part-way.
    bool nextLine(std::string& line);

private:
    std::string path_;
    std::ifstream file_;
    bool held_ = false;
    std::string text_;
    size_t at_ = 0;
    bool afterCr_ = false;  // the last line read ended with a CR: a LF next is its pair
};

}  // namespace kovalt
