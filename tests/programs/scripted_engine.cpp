// A UCI engine for tests that answers from a script instead of searching.
//
//   scripted_engine <script file>
//
// Script lines:
//   # ...                a comment
//   record <path>        append every line received to that file
//   pidfile <path>       write the process id there at start
//   stubborn             ignore the end of input and SIGTERM (only SIGKILL ends it)
//   on <word>            starts the answer to a command whose first word is <word>;
//                        several blocks for one word are used in turn, the last one
//                        again and again
//   any other line       a line of the current answer, written to standard output
//   @exit <status>       ends the process at once
//   @flood <bytes>       writes that many bytes on standard error
//   @stderr <text>       writes the text and a line feed on standard error
//   @sleep <ms>          waits
//   @raw <text>          writes the text without a line feed
//   @fds <path>          writes the numbers of its open file descriptors there, one a line
//   @blank               writes an empty line
//   @forever <text>      writes the text as a line again and again, until it cannot
// Without a block of their own, "uci" is answered with "id name scripted" and "uciok",
// "isready" with "readyok", and "quit" ends the process.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

namespace {

struct Script {
    std::string record;
    std::string pidfile;
    bool stubborn = false;
    std::map<std::string, std::deque<std::vector<std::string>>> blocks;
};

Script load(const char* path) {
    Script s;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "scripted_engine: cannot read %s\n", path);
        std::exit(2);
    }
    std::string line;
    std::vector<std::string>* block = nullptr;
    while (std::getline(in, line)) {
        if (line.starts_with("on ")) {
            auto& list = s.blocks[line.substr(3)];
            list.emplace_back();
            block = &list.back();
        } else if (block) {
            block->push_back(line);
        } else if (line.starts_with("record ")) {
            s.record = line.substr(7);
        } else if (line.starts_with("pidfile ")) {
            s.pidfile = line.substr(8);
        } else if (line == "stubborn") {
            s.stubborn = true;
        }
    }
    return s;
}

void write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void perform(const std::vector<std::string>& block) {
    for (const auto& line : block) {
        if (line.starts_with("@exit")) {
            std::fflush(stdout);
            std::_Exit(line.size() > 6 ? std::atoi(line.c_str() + 6) : 0);
        } else if (line.starts_with("@flood ")) {
            std::string chunk(4096, 'x');
            chunk.back() = '\n';
            long left = std::atol(line.c_str() + 7);
            while (left > 0) {
                const size_t n = left < 4096 ? static_cast<size_t>(left) : 4096;
                if (std::fwrite(chunk.data(), 1, n, stderr) != n) break;
                left -= static_cast<long>(n);
            }
        } else if (line.starts_with("@stderr ")) {
            std::fprintf(stderr, "%s\n", line.c_str() + 8);
        } else if (line.starts_with("@sleep ")) {
            std::fflush(stdout);
            usleep(static_cast<useconds_t>(std::atol(line.c_str() + 7) * 1000));
        } else if (line.starts_with("@raw ")) {
            write(line.substr(5));
        } else if (line.starts_with("@fds ")) {
            std::string names;
            if (DIR* d = opendir("/proc/self/fd")) {
                while (const dirent* e = readdir(d)) {
                    if (e->d_name[0] == '.' || std::atoi(e->d_name) == dirfd(d)) continue;
                    names += e->d_name;
                    names += '\n';
                }
                closedir(d);
            }
            std::ofstream(line.substr(5)) << names;
        } else if (line.starts_with("@forever ")) {
            const std::string text = line.substr(9) + "\n";
            while (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {}
            std::_Exit(0);
        } else if (line == "@blank") {
            write("\n");
        } else {
            write(line + "\n");
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scripted_engine <script file>\n");
        return 2;
    }
    Script script = load(argv[1]);
    if (script.stubborn) std::signal(SIGTERM, SIG_IGN);
    if (!script.pidfile.empty()) std::ofstream(script.pidfile) << getpid() << "\n";
    std::ofstream record;
    if (!script.record.empty()) record.open(script.record, std::ios::app);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (record.is_open()) record << line << std::endl;
        const std::string word = line.substr(0, line.find(' '));
        auto found = script.blocks.find(word);
        if (found != script.blocks.end() && !found->second.empty()) {
            auto& list = found->second;
            const auto block = list.front();
            if (list.size() > 1) list.pop_front();
            perform(block);
        } else if (word == "uci") {
            perform({"id name scripted", "uciok"});
        } else if (word == "isready") {
            perform({"readyok"});
        } else if (word == "quit") {
            return 0;
        }
    }
    if (script.stubborn)
        for (;;) pause();
    return 0;
}
