#include "util/log_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovalt {

namespace {

class Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "log file"; }
    std::string message(int value) const override {
        switch (static_cast<LogFileRefusal>(value)) {
            case LogFileRefusal::link: return "a symbolic link, which a log never follows";
            case LogFileRefusal::notRegular: return "not a regular file";
        }
        return "refused";
    }
};

LogFile failed(std::error_code error) { return {nullptr, error}; }

LogFile failedWith(int error) { return failed(std::error_code(error, std::generic_category())); }

}  // namespace

const std::error_category& logFileCategory() {
    static const Category category;
    return category;
}

std::error_code make_error_code(LogFileRefusal refusal) {
    return {static_cast<int>(refusal), logFileCategory()};
}

LogFile openLogFile(const std::string& path) {
    // No O_TRUNC: what stands there is emptied only once it is known to be a regular
    // file. O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
    // waiting for one, and one with a reader is refused below.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP is the link in the name's place; ENXIO a FIFO or
        // socket nobody reads, or a device that is not there.
        if (errno == ELOOP) return failed(LogFileRefusal::link);
        if (errno == ENXIO) return failed(LogFileRefusal::notRegular);
        return failedWith(errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return failedWith(error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return failed(LogFileRefusal::notRegular);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return failedWith(error);
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return failedWith(error);
    }
    return {file, {}};
}

}  // namespace kovalt
