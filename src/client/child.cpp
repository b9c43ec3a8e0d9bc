// The engine's process: fork and exec, so that the child can ask the kernel to end it
// with the runner; ending and reaping, also from a signal handler.
#include "client/child.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client/wait_bound.hpp"
#include "util/output.hpp"

extern char** environ;

namespace kovalt {

namespace {

using std::chrono::milliseconds;

// After SIGTERM a child gets this long to end before SIGKILL.
constexpr milliseconds termGrace{500};

// The children started and not yet reaped, for endAllChildren, which runs in a signal
// handler: lock-free slots, each a process id or 0.
std::atomic<pid_t> children[64];
static_assert(std::atomic<pid_t>::is_always_lock_free);

void remember(pid_t pid) {
    for (auto& slot : children) {
        pid_t none = 0;
        if (slot.compare_exchange_strong(none, pid)) return;
    }
    // All slots taken: on Linux the kernel still ends the child with the runner.
}

void forget(pid_t pid) {
    for (auto& slot : children) {
        pid_t mine = pid;
        if (slot.compare_exchange_strong(mine, 0)) return;
    }
}

void sleepFor(milliseconds time) {
    const auto ms = time.count();
    timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

// Whether the child has ended; if so it is reaped. It is forgotten before it is reaped,
// so that endAllChildren never signals a process id that a new process may have taken.
bool finished(pid_t pid, bool wait) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | (wait ? 0 : WNOHANG)) != 0) {
        if (errno == EINTR) return false;
        forget(pid);  // reaped already, by a handler or because SIGCHLD is ignored
        return true;
    }
    if (info.si_pid == 0) return false;
    forget(pid);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    return true;
}

// Waits up to the given time for the child to end, not counting time the runner was
// stopped; true once it is reaped. The look just before the time is up is the last.
bool reap(pid_t pid, milliseconds time) {
    constexpr milliseconds look{5};
    for (WaitBound bound(time);;) {
        if (finished(pid, false)) return true;
        if (bound.passed()) return false;
        const milliseconds wait = std::min(look, std::chrono::ceil<milliseconds>(bound.nextWait()));
        sleepFor(wait);
        bound.charge(wait);
    }
}

// Where the engine's program may be, in the order they are tried: the name itself when
// it has a folder part, else the name in each folder of the search path.
std::vector<std::string> programPaths(const std::string& name) {
    if (name.find('/') != std::string::npos) return {name};
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> paths;
    for (;;) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        paths.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" + name);
        if (colon == std::string_view::npos) return paths;
        folders.remove_prefix(colon + 1);
    }
}

// A pipe whose two ends are close-on-exec and above the standard streams, so that the
// child's dup2 onto 0 and 1 always makes a new descriptor.
void makePipe(int ends[2]) {
    int made[2];
    if (pipe2(made, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
    for (int i = 0; i < 2; ++i) {
        ends[i] = made[i] > 2 ? made[i] : fcntl(made[i], F_DUPFD_CLOEXEC, 3);
        if (ends[i] != made[i]) close(made[i]);
    }
    if (ends[0] < 0 || ends[1] < 0) {
        const int e = errno;
        for (int i = 0; i < 2; ++i)
            if (ends[i] >= 0) close(ends[i]);
        throw std::system_error(e, std::generic_category(), "cannot create a pipe");
    }
}

// The child between fork and exec: async-signal-safe calls only. Reports why no program
// could run through `report` and ends.
[[noreturn]] void becomeEngine(pid_t parent, int input, int output, int report, const std::vector<const char*>& paths,
                               char* const* argv) {
    // The runner's handlers are no business of the engine's, and the engine gets
    // ordinary SIGPIPE handling whatever the runner has set up, and the SIGXFSZ handling
    // the runner was started with.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action {};
        if (sig == SIGKILL || sig == SIGSTOP || sigaction(sig, nullptr, &action) != 0) continue;
        const bool ours = sig == SIGPIPE || (sig == SIGXFSZ && sizeLimitSignalIgnoredHere());
        if (ours || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN)) {
            action = {};
            action.sa_handler = SIG_DFL;
            sigaction(sig, &action, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The engine never outlives the runner, however the runner ends; if the runner has
    // already gone, there is nobody to serve.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int error = ENOENT;
    if (dup2(input, 0) < 0 || dup2(output, 1) < 0) {
        error = errno;
    } else {
        // As the shell looks a program up: a folder where it cannot run is passed over,
        // but said if no other folder has it.
        bool denied = false;
        for (const char* path : paths) {
            execve(path, argv, environ);
            if (errno == EACCES) {
                denied = true;
            } else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV) {
                error = errno;
                denied = false;
                break;
            }
        }
        if (denied) error = EACCES;
    }
    while (write(report, &error, sizeof error) < 0 && errno == EINTR) {}
    _exit(127);
}

}  // namespace

Child startChild(const std::vector<std::string>& command) {
    const std::vector<std::string> candidates = programPaths(command[0]);
    std::vector<const char*> paths;
    for (const auto& path : candidates) paths.push_back(path.c_str());
    std::vector<std::string> words = command;  // exec takes its words writable
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int in[2], out[2], report[2];
    makePipe(in);
    const auto closeAll = [&](std::initializer_list<int> fds) {
        for (const int fd : fds) close(fd);
    };
    try {
        makePipe(out);
    } catch (...) {
        closeAll({in[0], in[1]});
        throw;
    }
    try {
        makePipe(report);
    } catch (...) {
        closeAll({in[0], in[1], out[0], out[1]});
        throw;
    }
    // No handler of the runner's may run in the child before its exec.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) becomeEngine(parent, in[0], out[1], report[1], paths, argv.data());
    const int forkError = errno;
    if (child > 0) remember(child);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    closeAll({in[0], out[1], report[1]});
    if (child < 0) {
        closeAll({in[1], out[0], report[0]});
        throw std::system_error(forkError, std::generic_category(), "cannot start the engine '" + command[0] + "'");
    }
    // The report pipe closes at the exec; a number on it is why there was none.
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        finished(child, true);
        closeAll({in[1], out[0]});
        throw std::system_error(error, std::generic_category(), "cannot start the engine '" + command[0] + "'");
    }
    return {child, in[1], out[0]};
}


void endChild(pid_t pid, milliseconds grace) {
    if (!reap(pid, grace)) {
        kill(pid, SIGTERM);
        if (!reap(pid, termGrace)) {
            kill(pid, SIGKILL);
            finished(pid, true);
        }
    }
}

void endAllChildren() noexcept {
    const int savedErrno = errno;
    bool running = false;
    for (auto& slot : children) {
        if (const pid_t child = slot.load(); child > 0) {
            kill(child, SIGTERM);
            running = true;
        }
    }
    for (milliseconds waited{0}; running && waited < termGrace; waited += milliseconds{5}) {
        sleepFor(milliseconds{5});
        running = false;
        for (auto& slot : children) {
            const pid_t child = slot.load();
            if (child <= 0) continue;
            if (waitpid(child, nullptr, WNOHANG) == 0) running = true;
            else slot.store(0);
        }
    }
    for (auto& slot : children) {
        if (const pid_t child = slot.load(); child > 0) {
            kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
            slot.store(0);
        }
    }
    errno = savedErrno;
}

}  // namespace kovalt
