#include "util/message.hpp"

#include "util/log_file.hpp"
#include "util/output.hpp"
#include "util/util.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kovalt {

namespace {

// "[year.month.day h:m:s.mmm] " from one reading of the wall clock.
std::string stamp() {
    const LocalTime now = localTime();
    const std::tm& local = now.fields;
    char date[48];
    const int n = std::snprintf(date, sizeof date, "%d.%d.%d", local.tm_year + 1900,
                                local.tm_mon + 1, local.tm_mday);
    std::string text = "[";
    text.append(date, static_cast<size_t>(n > 0 ? n : 0));
    text += ' ';
    text += formatHour(local.tm_hour, local.tm_min, local.tm_sec, now.units);
    text += "] ";
    return text;
}

bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           std::string_view(text).substr(text.size() - tail.size()) == tail;
}

// Removes one line ending: CR LF, LF, CR, VT, FF, or the UTF-8 next line, line
// separator and paragraph separator.
void chomp(std::string& line) {
    for (std::string_view ending : {"\r\n", "\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        if (endsWith(line, ending)) {
            line.resize(line.size() - ending.size());
            return;
        }
    }
}

}  // namespace

Message::Message(std::string name, size_t capacity, FILE* output) : shared(std::make_shared<Shared>()) {
    shared->name = std::move(name);
    shared->output = output;
    // A ring needs a slot to exist at all; it grows from there.
    shared->queue.resize(std::max<size_t>(capacity, 1));
}

Message::~Message() { logOff(); }

// --- input queue --------------------------------------------------------------------

void Message::Shared::push(std::optional<std::string> line, bool stopping) {
    std::lock_guard lock(queueLock);
    if (full()) {
        // Double the ring; the lines that had wrapped to its start move behind the old
        // end, so every line keeps its place in the order.
        const uint64_t c = queue.size();
        queue.resize(2 * c);
        for (uint64_t i = 0; i < first; ++i) {
            queue[i + c] = std::move(queue[i]);
            queue[i].reset();
        }
        last = c + first - 1;
    }
    queue[last] = std::move(line);
    last = (last + 1) % queue.size();
    if (stopping) readerStopped = true;
    signal();
}

void Message::Shared::signal() {
    ++events;
    changed.notify_all();
}

std::optional<std::string> Message::Shared::take() {
    std::lock_guard lock(queueLock);
    if (empty()) return std::nullopt;
    std::optional<std::string> line = std::move(queue[first]);
    queue[first].reset();
    first = (first + 1) % queue.size();
    return line;
}

bool Message::empty() const {
    std::lock_guard lock(shared->queueLock);
    return shared->empty();
}

void Message::clear() {
    std::lock_guard lock(shared->queueLock);
    for (auto& slot : shared->queue) slot.reset();
    shared->first = shared->last = 0;
}

void Message::push(std::string line) { shared->push(std::move(line)); }

std::string Message::peek() {
    std::optional<std::string> line = shared->take();
    // Nothing queued, or the null line that ends the input: an empty text, not logged.
    if (!line) return {};
    // Logged after the queue lock is released: the two locks are never held together.
    writeLog('<', *line);
    return std::move(*line);
}

std::string Message::retrieve() {
    {
        std::unique_lock lock(shared->queueLock);
        shared->changed.wait(lock, [&] { return !shared->empty() || shared->readerStopped; });
    }
    return peek();
}

uint64_t Message::events() const {
    std::lock_guard lock(shared->queueLock);
    return shared->events;
}

void Message::waitForEvent(uint64_t seen, std::chrono::nanoseconds timeout) const {
    std::unique_lock lock(shared->queueLock);
    shared->changed.wait_for(lock, timeout, [&] { return shared->events != seen; });
}

void Message::wake() {
    std::lock_guard lock(shared->queueLock);
    shared->signal();
}

bool Message::has(std::string_view text) const {
    std::lock_guard lock(shared->queueLock);
    if (shared->empty()) return false;
    const std::optional<std::string>& head = shared->queue[shared->first];
    return head ? *head == text : text.empty();
}

bool Message::isClosed() const {
    std::lock_guard lock(shared->queueLock);
    return shared->readerStopped && shared->empty();
}

bool Message::readerStopped() const {
    std::lock_guard lock(shared->queueLock);
    return shared->readerStopped;
}

size_t Message::capacity() const {
    std::lock_guard lock(shared->queueLock);
    return shared->queue.size();
}

uint64_t Message::first() const {
    std::lock_guard lock(shared->queueLock);
    return shared->first;
}

uint64_t Message::last() const {
    std::lock_guard lock(shared->queueLock);
    return shared->last;
}

// --- reader -----------------------------------------------------------------------------

void Message::Shared::loop(int fd) {
    std::string pending;  // bytes read and not yet queued, from `begin` on
    size_t begin = 0;
    size_t scanned = 0;  // no line feed in pending before this
    bool atEnd = false;
    char buffer[4096];
    for (;;) {
        size_t lf = pending.find('\n', scanned);
        while (lf == std::string::npos && !atEnd) {
            pending.erase(0, begin);
            begin = 0;
            scanned = pending.size();
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // A failed read counts as the end of the input.
            if (n <= 0) {
                atEnd = true;
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
            lf = pending.find('\n', scanned);
        }
        std::optional<std::string> line;
        bool stop = false;
        if (lf != std::string::npos) {
            line = pending.substr(begin, lf + 1 - begin);
            begin = scanned = lf + 1;
        } else {
            // At the end: a last line without a line feed, or the null line.
            if (begin < pending.size()) line = pending.substr(begin);
            stop = true;
        }
        if (line) {
            chomp(*line);
            if (*line == "quit") stop = true;
        }
        push(std::move(line), stop);
        if (stop) break;
    }
    if (logging.load(std::memory_order_acquire)) writeLog('#', "Bye!");
}

void Message::loop(int fd) {
    {
        std::lock_guard lock(shared->queueLock);
        shared->readerStopped = false;
    }
    shared->loop(fd);
}

void Message::daemon(int fd) {
    {
        std::lock_guard lock(shared->queueLock);
        shared->readerStopped = false;
    }
    // The thread shares the channel's state, so a reader still blocked in a read
    // when the process ends touches nothing that has gone. Detached: the process
    // does not wait for it.
    std::thread([state = shared, fd] {
        try {
            state->loop(fd);
        } catch (...) {
            // Nothing may leave a detached thread; whatever happened, no more
            // lines come from this reader.
            std::lock_guard lock(state->queueLock);
            state->readerStopped = true;
            state->signal();
        }
    }).detach();
    // Away from the search threads, which are placed from the first CPU on.
    const unsigned cores = std::thread::hardware_concurrency();
    setAffinity(cores > 0 ? static_cast<int>(cores) - 1 : 0);
}

// --- output and log ------------------------------------------------------------------

void Message::Shared::writeOutput(std::string_view text) {
    std::lock_guard lock(outputLock);
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), output) != text.size() ||
        std::fputc('\n', output) == EOF || std::fflush(output) == EOF) {
        const int error = failedWriteError();
        noteOutputFailure(error);
        throw OutputError(error);
    }
}

void Message::Shared::noteOutputFailure(int error) {
    int none = 0;
    outputFailure.compare_exchange_strong(none, error, std::memory_order_acq_rel);
}

void Message::checkOutput() {
    // A write that failed earlier (a buffer filled in the middle of a command's output)
    // leaves the stream's error flag and, as the last failure, its reason in errno:
    // the flush that follows has nothing left to write and tells nothing.
    const int earlier = errno;
    std::lock_guard lock(shared->outputLock);
    errno = 0;
    if (std::fflush(shared->output) == EOF) shared->noteOutputFailure(failedWriteError());
    else if (std::ferror(shared->output)) shared->noteOutputFailure(earlier != 0 ? earlier : EIO);
}

void Message::Shared::writeLog(char tag, std::string_view text) {
    if (!logging.load(std::memory_order_acquire)) return;
    std::lock_guard lock(outputLock);
    // Closed meanwhile.
    if (!logFile) return;
    std::string line = stamp();
    line.reserve(line.size() + name.size() + text.size() + 3);
    line += name;
    line += tag;
    line += ' ';
    line += text;
    line += '\n';
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), logFile) != line.size() || std::fflush(logFile) == EOF)
        dropLog(errno);
}

void Message::Shared::dropLog(int error) {
    // A full disk or a size limit costs the log, not the engine: every later line
    // would fail the same way, wherever it is written from (a search thread too), so
    // logging ends here and the interface is told once.
    logging.store(false, std::memory_order_release);
    std::fclose(logFile);
    logFile = nullptr;
    std::string note = "info error cannot write the log file " + logName;
    if (error) note += std::string(": ") + std::strerror(error);
    note += "; logging is off\n";
    errno = 0;
    if (std::fwrite(note.data(), 1, note.size(), output) != note.size() || std::fflush(output) == EOF)
        noteOutputFailure(failedWriteError());
}

void Message::logOn() {
    if (isLogging()) return;
    std::lock_guard lock(shared->outputLock);
    if (shared->logFile) return;
    const std::string fileName = shared->name + "-" + std::to_string(::getpid()) + ".log";
    const LogFile opened = openLogFile(fileName);
    if (!opened.file) throw std::system_error(opened.error, "cannot open the log file " + fileName);
    shared->logFile = opened.file;
    shared->logName = fileName;
    shared->logging.store(true, std::memory_order_release);
}

void Message::logOff() {
    std::lock_guard lock(shared->outputLock);
    if (!shared->logFile) return;
    shared->logging.store(false, std::memory_order_release);
    std::fclose(shared->logFile);
    shared->logFile = nullptr;
}

}  // namespace kovalt
