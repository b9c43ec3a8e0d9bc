#pragma once
// Where both halves open their log files: a file of the user's own name in a folder
// that others may write to (the working folder, /tmp) must not let them aim the log
// at another file.
#include <cstdio>
#include <string>
#include <system_error>

namespace kovalt {

// Why a name was refused as a log file, beside the platform's own errors.
enum class LogFileRefusal : int {
    link = 1,    // a symbolic link stands in the log's place; it is never followed
    notRegular,  // a FIFO, a device, a socket: never written to, never waited on
};
const std::error_category& logFileCategory();
std::error_code make_error_code(LogFileRefusal refusal);

// A log file opened for writing, or why it could not be.
struct LogFile {
    std::FILE* file = nullptr;  // the caller closes it
    std::error_code error;      // set when `file` is null
};

// Opens `path` for writing from its start, emptied, or creates it (rw-r--r--, less
// the umask): only when the name itself is a regular file or nothing. A symbolic
// link is not followed; a FIFO, device or socket is refused without blocking and
// without being emptied; a folder gives the platform's error. The file is not
// inherited by child processes.
LogFile openLogFile(const std::string& path);

}  // namespace kovalt

template <>
struct std::is_error_code_enum<kovalt::LogFileRefusal> : std::true_type {};
