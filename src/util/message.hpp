#pragma once
// The engine's line channel: a queue of input lines filled by a reader thread,
// whole-line output to standard output, and the time-stamped log file.
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kovalt {

// How each kind of part of a sent or logged line is written. Parts of one line are
// written one after the other with nothing between them. Another record joins by
// declaring `void appendPart(std::string&, const T&)` next to its own type (the
// search's options do so with their printer); the channel finds it by its type.
inline void appendPart(std::string& out, std::string_view text) { out += text; }
inline void appendPart(std::string& out, const char* text) {
    if (text) out += text;
}
inline void appendPart(std::string& out, const std::string& text) { out += text; }
inline void appendPart(std::string& out, char c) { out += c; }
inline void appendPart(std::string& out, bool value) { out += value ? "true" : "false"; }

template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
void appendPart(std::string& out, T value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// General notation with six significant digits; infinity and not-a-number read
// inf and nan (never -nan).
template <std::floating_point T>
void appendPart(std::string& out, T value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    out.append(text, static_cast<size_t>(n > 0 ? n : 0));
}

template <class T>
concept LinePart = requires(std::string& out, const T& part) { appendPart(out, part); };

template <LinePart... Parts>
std::string joinParts(const Parts&... parts) {
    std::string text;
    (appendPart(text, parts), ...);
    return text;
}

class Message final {
public:
    // A channel named `name` (the log lines' header and the log file's name) with
    // room for `capacity` slots, at least 1 (it grows as needed), writing its
    // protocol lines to `output`.
    explicit Message(std::string name, size_t capacity = 1, FILE* output = stdout);
    ~Message();
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    const std::string& name() const { return shared->name; }

    // --- input queue -----------------------------------------------------------
    // No line is queued.
    bool empty() const;
    // Empties the queue.
    void clear();
    // Appends a line, growing the queue when it is full.
    void push(std::string line);
    // Takes the oldest line, logged with '<'; the null line (empty text, not logged)
    // when nothing is queued.
    std::string peek();
    // Waits until a line is queued, then takes it. Once the reader has stopped and
    // every line it queued has been taken nothing can come any more, and it gives the
    // null line at once instead of waiting forever.
    std::string retrieve();
    // A count of what happened to the queue (a line queued, the reader stopped, a
    // wake()), for a thread that waits for the next thing to happen.
    uint64_t events() const;
    // Waits until the count differs from `seen`, or the time is up.
    void waitForEvent(uint64_t seen, std::chrono::nanoseconds timeout) const;
    // Wakes the threads that wait for an event (a running search's end, say).
    void wake();
    // Whether the oldest queued line is exactly `text`; takes nothing.
    bool has(std::string_view text) const;
    // Applies `test` to the queued line at `position` (0: the oldest) under the queue
    // lock and gives its answer; false when fewer lines are queued. The test receives
    // a pointer to the line, or nullptr for the null line that ends the input.
    template <class Test>
    bool inspect(size_t position, Test&& test) const {
        std::lock_guard lock(shared->queueLock);
        const size_t n = shared->queue.size();
        if (position >= (shared->last + n - shared->first) % n) return false;
        const std::optional<std::string>& line = shared->queue[(shared->first + position) % n];
        return test(line ? &*line : static_cast<const std::string*>(nullptr));
    }
    // The position of the first queued line from `from` on (0: the oldest) that `test`
    // accepts, tested as for inspect, in order under one hold of the queue lock; the
    // number of queued lines when none does.
    template <class Test>
    size_t find(size_t from, Test&& test) const {
        std::lock_guard lock(shared->queueLock);
        const size_t n = shared->queue.size();
        const size_t count = (shared->last + n - shared->first) % n;
        for (size_t position = from; position < count; ++position) {
            const std::optional<std::string>& line = shared->queue[(shared->first + position) % n];
            if (test(line ? &*line : static_cast<const std::string*>(nullptr))) return position;
        }
        return count;
    }
    // Whether the line at `position` is exactly `text` (the null line never is).
    bool has(std::string_view text, size_t position) const {
        return inspect(position, [text](const std::string* line) { return line && *line == text; });
    }
    // Takes the line at `position` out of the queue, the lines before it keeping their
    // order, when `test` accepts it (as for inspect); logs it with '<' as peek does.
    template <class Test>
    bool takeIf(size_t position, Test&& test) {
        std::optional<std::string> taken;
        {
            std::lock_guard lock(shared->queueLock);
            const size_t n = shared->queue.size();
            if (position >= (shared->last + n - shared->first) % n) return false;
            auto& q = shared->queue;
            const size_t at = (shared->first + position) % n;
            if (!test(q[at] ? &*q[at] : static_cast<const std::string*>(nullptr))) return false;
            taken = std::move(q[at]);
            // The lines before it move one slot on, into the hole.
            for (size_t i = position; i > 0; --i)
                q[(shared->first + i) % n] = std::move(q[(shared->first + i - 1) % n]);
            q[shared->first].reset();
            shared->first = (shared->first + 1) % n;
        }
        if (taken) writeLog('<', *taken);
        return true;
    }

    // True once the reader has stopped (end of input, a failed read, or "quit") and
    // every line it queued has been taken: no line can come any more.
    bool isClosed() const;
    // True once the reader has stopped, whatever is still queued.
    bool readerStopped() const;

    // Reads lines from `fd` (standard input by default) and queues them until it has queued "quit" or the input
    // ends; then logs "Bye!". Runs on the caller's thread.
    void loop(int fd = 0);
    // Runs loop() on a detached thread that the process does not wait for at exit.
    void daemon(int fd = 0);

    // Slots of the ring, where the oldest line is and where the next one goes.
    size_t capacity() const;
    uint64_t first() const;
    uint64_t last() const;

    // --- output and log ----------------------------------------------------------
    // One line on the output, whole and flushed, then the same line in the log with '>'.
    // Once the line is out, nothing throws for lack of memory: a caller that falls
    // back to a shorter line then never sends both.
    template <LinePart... Parts>
        requires(sizeof...(Parts) > 0)
    void send(const Parts&... parts) {
        const std::string text = joinParts(parts...);
        writeOutput(text);
        try {
            writeLog('>', text);
        } catch (const std::bad_alloc&) {
        }
    }

    // One log line with the given tag ('<' received, '>' sent, '#' note); nothing
    // while logging is off. A write to the log that fails ends logging, with one
    // "info error" line on the output, and throws nothing. A line that cannot get the memory for its text is left
    // out of the log: the log never costs the work it records.
    template <char Tag, LinePart... Parts>
        requires(sizeof...(Parts) > 0)
    void log(const Parts&... parts) {
        if (!isLogging()) return;
        try {
            writeLog(Tag, joinParts(parts...));
        } catch (const std::bad_alloc&) {
        }
    }

    // The errno of the first write to the output that failed (a closed pipe, a full
    // disk, a file-size limit), 0 while none has: after it nothing sent reaches anyone.
    int outputFailure() const { return shared->outputFailure.load(std::memory_order_acquire); }
    // Writes out what others wrote to the output stream directly (the local commands),
    // and notes a failure of that or of their earlier writes as outputFailure does.
    void checkOutput();

    // Opens "<name>-<pid>.log" in the working directory, emptied, unless logging is on;
    // only a regular file or a new one (openLogFile). Throws std::system_error when
    // it cannot be opened so; logging stays off.
    void logOn();
    // Closes the log file if it is open.
    void logOff();
    bool isLogging() const { return shared->logging.load(std::memory_order_acquire); }

private:
    // Everything the reader thread touches lives here and is shared with it, so a
    // reader still blocked in a read when the channel goes away (at exit) works on
    // memory that stays valid.
    struct Shared {
        std::string name;
        FILE* output;

        mutable std::mutex queueLock;
        mutable std::condition_variable changed;  // notified on every event
        uint64_t events = 0;
        std::vector<std::optional<std::string>> queue;  // nullopt: the null line
        uint64_t first = 0;
        uint64_t last = 0;
        bool readerStopped = false;

        std::mutex outputLock;
        std::atomic<int> outputFailure{0};
        FILE* logFile = nullptr;
        std::string logName;  // the open log file's name
        std::atomic<bool> logging{false};

        // Callers hold queueLock.
        bool empty() const { return first == last; }
        bool full() const { return first == (last + 1) % queue.size(); }
        // `stopping`: the reader's last line; marks the reader stopped in the same step.
        void push(std::optional<std::string> line, bool stopping = false);
        // Counts an event and wakes its waiters; the caller holds queueLock.
        void signal();
        std::optional<std::string> take();

        void writeOutput(std::string_view text);
        // Keeps the first failure; the caller holds outputLock.
        void noteOutputFailure(int error);
        void writeLog(char tag, std::string_view text);
        // Closes the log after a failed write and says so on the output, once; the
        // caller holds outputLock.
        void dropLog(int error);
        void loop(int fd);
    };

    void writeOutput(std::string_view text) { shared->writeOutput(text); }
    void writeLog(char tag, std::string_view text) { shared->writeLog(tag, text); }

    std::shared_ptr<Shared> shared;
};

}  // namespace kovalt
