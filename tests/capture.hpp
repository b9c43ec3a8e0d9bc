#pragma once
// Collects what a writer puts on a FILE, for byte-exact checks of printed text.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kovalt::testing {

class Capture {
public:
    Capture() : file_(open_memstream(&text_, &size_)) {}
    ~Capture() {
        if (file_) std::fclose(file_);
        std::free(text_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(text_, size_);
    }

private:
    char* text_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace kovalt::testing
