#pragma once
// Shared by the runner's tests: temporary folders, the scripted engine and a way to
// run the kovalt program with its output caught in files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kovalt::testing {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kovalt-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string binaryDir() { return KOVALT_BINARY_DIR; }
inline std::string sourceDir() { return KOVALT_SOURCE_DIR; }

// Writes the script and a small program that starts the scripted engine with it, since
// the runner starts its engine from the path alone.
inline std::string scriptedEngine(const TempDir& dir, const std::string& script, const std::string& name = "engine") {
    const std::string scriptPath = dir / (name + ".script");
    writeFile(scriptPath, script);
    const std::string wrapper = dir / name;
    writeFile(wrapper, "#!/bin/sh\nexec '" + binaryDir() + "/tests/scripted_engine' '" + scriptPath + "'\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    return wrapper;
}

// The arguments for /bin/sh that run `program` with `arguments` under a soft file-size
// limit of `blocks` blocks of 512 bytes, SIGXFSZ left as the runner's caller leaves it
// (startKovalt gives every signal its default handling).
inline std::vector<std::string> underFileSizeLimit(int blocks, const std::string& program,
                                                   const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"-c", "ulimit -S -f " + std::to_string(blocks) + " && exec \"$0\" \"$@\"", program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// A wrapper that runs `engine` without the file-size limit it inherits: a scripted
// engine's record would outgrow the limit that a test sets for the runner alone.
inline std::string withoutFileSizeLimit(const TempDir& dir, const std::string& engine) {
    const std::string wrapper = dir / "unlimited.sh";
    writeFile(wrapper, "#!/bin/sh\nulimit -S -f unlimited\nexec '" + engine + "'\n");
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    return wrapper;
}

struct Outcome {
    int status = -1;  // the exit status, 128 + the signal that ended it, or -1 when it had to be killed
    std::string out;
    std::string err;
};

using Seconds = std::chrono::duration<double>;

// The longest a run of the tests' own engines may take, beside busy processes and in a
// sanitizer build: only a hung runner reaches it.
constexpr Seconds runLimit{300};

// The status of a process that has ended: its exit status, or 128 + the signal that
// ended it.
inline int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Waits up to the limit for the child to end; its status, or nullopt when it has not.
inline std::optional<int> waitFor(pid_t pid, Seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return statusOf(status);
        if (r < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Whether the process is gone: no such process, or one that has ended and waits to be
// reaped (an orphan's parent may never reap it).
inline bool gone(pid_t pid) {
    if (pid <= 0 || kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

// Waits up to the limit for the process to be gone.
inline bool goneWithin(pid_t pid, Seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!gone(pid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Waits up to the limit until the test holds; whether it came to hold.
template <typename Test>
bool holdsWithin(Test&& test, Seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Starts build/kovalt with the arguments in the folder: no input, standard error to
// stderr.txt, standard output to stdout.txt, or to the given descriptor when there is
// one. The runner gets the default handling of every signal, as from an interactive
// shell, whatever the test was started with; with ownGroup it is, as a shell's job, a
// process group of its own with its engine, which a test can stop and continue whole.
inline pid_t startKovalt(const TempDir& dir, const std::vector<std::string>& arguments, int output = -1,
                         const std::string& program = binaryDir() + "/kovalt", bool ownGroup = false) {
    const std::string outPath = dir / "stdout.txt", errPath = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (ownGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, flags);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The runner's end: its status (-1 when it had not ended within the limit and was
// killed) and what it wrote to stdout.txt and stderr.txt.
inline Outcome finishKovalt(const TempDir& dir, pid_t pid, Seconds limit = runLimit) {
    Outcome outcome;
    if (pid > 0) {
        if (const auto status = waitFor(pid, limit)) {
            outcome.status = *status;
        } else {
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        }
    }
    outcome.out = readFile(dir / "stdout.txt");
    outcome.err = readFile(dir / "stderr.txt");
    return outcome;
}

// Runs build/kovalt with the arguments in the folder, standard output and error in files.
inline Outcome runKovalt(const TempDir& dir, const std::vector<std::string>& arguments,
                         const std::string& program = binaryDir() + "/kovalt", Seconds limit = runLimit) {
    return finishKovalt(dir, startKovalt(dir, arguments, -1, program), limit);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

inline size_t count(const std::vector<std::string>& list, const std::string& line) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), line));
}

// A run of the kovalt program in a folder of its own, against a scripted engine that
// records what it receives and writes its process id.
class ScriptedRun : public ::testing::Test {
protected:
    TempDir dir;

    std::string head() { return "record " + (dir / "record.txt") + "\npidfile " + (dir / "pid.txt") + "\n"; }
    std::vector<std::string> received() { return lines(readFile(dir / "record.txt")); }
    pid_t enginePid() {
        const std::string text = readFile(dir / "pid.txt");
        return text.empty() ? -1 : std::stoi(text);
    }
    std::string engine(const std::string& script) { return scriptedEngine(dir, head() + script); }
    std::string file(const std::string& text, const std::string& name = "test.epd") {
        writeFile(dir / name, text);
        return dir / name;
    }
    Outcome run(const std::vector<std::string>& arguments) { return runKovalt(dir, arguments); }
};

}  // namespace kovalt::testing
