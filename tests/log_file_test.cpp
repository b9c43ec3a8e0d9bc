// The one way both halves open a log file: a regular file of the name, made or
// emptied; never through a link, never into a FIFO, and never waiting on one.
#include "util/log_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runner_helpers.hpp"

using namespace kovalt;
using namespace kovalt::testing;

namespace {

// Opens the name, writes a line and closes it; the error, empty when it worked.
std::error_code openAndWrite(const std::filesystem::path& path) {
    const LogFile log = openLogFile(path.string());
    if (!log.file) return log.error;
    EXPECT_FALSE(log.error);
    std::fputs("logged\n", log.file);
    EXPECT_EQ(std::fclose(log.file), 0);
    return {};
}

}  // namespace

TEST(LogFile, ARegularFileIsMadeOrEmptied) {
    TempDir dir;
    const auto path = dir.path() / "a.log";
    EXPECT_FALSE(openAndWrite(path));
    EXPECT_EQ(readFile(path), "logged\n");
    writeFile(path, "an older and longer text\n");
    EXPECT_FALSE(openAndWrite(path));
    EXPECT_EQ(readFile(path), "logged\n");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777 & ~mode_t(0644), 0u);  // never more than rw-r--r--
}

TEST(LogFile, ALinkOrAFifoIsRefusedAndLeftAlone) {
    TempDir dir;
    const auto target = dir.path() / "target.txt";
    writeFile(target, "keep\n");
    const auto link = dir.path() / "link.log";
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(openAndWrite(link), make_error_code(LogFileRefusal::link));
    const auto dangling = dir.path() / "dangling.log";
    std::filesystem::create_symlink(dir.path() / "nothing.txt", dangling);
    EXPECT_EQ(openAndWrite(dangling), make_error_code(LogFileRefusal::link));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "nothing.txt"));
    EXPECT_EQ(readFile(target), "keep\n");

    // A FIFO with a reader would open; it is refused all the same, and one without
    // a reader fails at once instead of waiting for one.
    const auto fifo = dir.path() / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(openAndWrite(fifo), make_error_code(LogFileRefusal::notRegular));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(openAndWrite(fifo), make_error_code(LogFileRefusal::notRegular));
    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing was written into it
    ::close(reader);

    EXPECT_EQ(openAndWrite(dir.path()), std::error_code(EISDIR, std::generic_category()));
    EXPECT_EQ(make_error_code(LogFileRefusal::link).message(), "a symbolic link, which a log never follows");
    EXPECT_EQ(make_error_code(LogFileRefusal::notRegular).message(), "not a regular file");
}
