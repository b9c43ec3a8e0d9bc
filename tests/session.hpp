#pragma once
// A child process driven through pipes: lines in on its standard input, lines out of
// its standard output, every read with a time-out. Used to talk to the real engine.
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "slowdown.hpp"

extern char** environ;

namespace kovalt::testing {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// A UCI engine's program (or a shell that becomes one): a Session started from it waits
// for the engine to be ready.
struct UciEngine {
    std::string path;
};

class Session {
public:
    // Starts `program` with the arguments in `directory` (the current one when empty);
    // its standard error goes to `errorFile` (discarded when empty).
    explicit Session(const std::string& program, const std::vector<std::string>& arguments = {},
                     const std::string& directory = {}, const std::string& errorFile = {}) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string err = errorFile.empty() ? "/dev/null" : errorFile;
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        // A child that has gone must fail our writes, not kill the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Starts the engine and waits up to engineStart for its answer to "isready", so that
    // every bound the test then sets counts from an engine that runs, not from its
    // launch: a sanitizer build on a loaded machine takes minutes to start, which no
    // bound on an answer should have to hold. Whatever the engine said before "readyok"
    // is left to be read. An engine that is not ready in time is ended: started() is
    // then false, and every read fails at once.
    explicit Session(const UciEngine& engine, const std::vector<std::string>& arguments = {},
                     const std::string& directory = {}, const std::string& errorFile = {})
        : Session(engine.path, arguments, directory, errorFile) {
        if (!started()) return;
        send("isready");
        Lines start = readUntil([](const std::string& l) { return l == "readyok"; }, engineStart);
        if (start.found) {
            start.lines.pop_back();
            std::string before;
            for (const std::string& line : start.lines) before += line + "\n";
            pending_.insert(0, before);
            return;
        }
        std::cerr << engine.path << " was not ready within " << engineStart.count() << " ms of its launch\n";
        abandon();
    }

    ~Session() {
        closeInput();
        if (pid_ > 0 && !exited_) {
            if (!waitExit(2000ms)) {
                ::kill(pid_, SIGKILL);
                int status = 0;
                ::waitpid(pid_, &status, 0);
            }
        }
        if (output_ >= 0) ::close(output_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool started() const { return pid_ > 0 && output_ >= 0; }
    pid_t pid() const { return pid_; }

    bool send(const std::string& line) {
        const std::string text = line + "\n";
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // The next line, or nothing when none comes within the time (or the output ended).
    std::optional<std::string> readLine(Millis timeout = 120000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const size_t lf = pending_.find('\n'); lf != std::string::npos) {
                std::string line = pending_.substr(0, lf);
                pending_.erase(0, lf + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || output_ < 0) return std::nullopt;
            pollfd p{output_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    // Lines up to and including the first that `done` accepts; `found` tells whether it
    // came within the time.
    struct Lines {
        std::vector<std::string> lines;
        bool found = false;
        const std::string& last() const { return lines.back(); }
    };
    Lines readUntil(const std::function<bool(const std::string&)>& done, Millis timeout = 120000ms) {
        Lines result;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return result;
            const std::optional<std::string> line = readLine(left);
            if (!line) return result;
            result.lines.push_back(*line);
            if (done(*line)) {
                result.found = true;
                return result;
            }
        }
    }
    Lines readUntilPrefix(const std::string& prefix, Millis timeout = 120000ms) {
        return readUntil([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeout);
    }

    // The exit status (128 + signal for a signal), or nothing while it still runs.
    std::optional<int> waitExit(Millis timeout) {
        if (exited_) return status_;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            if (r < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    // Ends the child at once and closes both pipes.
    void abandon() {
        closeInput();
        ::kill(pid_, SIGKILL);
        waitExit(engineStart);
        ::close(output_);
        output_ = -1;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace kovalt::testing
