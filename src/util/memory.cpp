#include "util/memory.hpp"

#include <algorithm>

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovalt {

namespace {

// Blocks up to this size are zeroed by writing, larger ones by dropping their pages.
// Writing 1 GB takes about a tenth of a second; dropping a block costs the searches
// that follow a page fault for every 4 kB they touch again, which is dearer than the
// writing for any table that is cleared often ("bench" clears its 256 MB table at every
// position, a game its table at every "ucinewgame").
constexpr size_t zeroByWritingMax = size_t(1) << 30;

size_t pageSize() {
    static const size_t size = [] {
        const long s = sysconf(_SC_PAGESIZE);
        return s > 0 ? static_cast<size_t>(s) : size_t(4096);
    }();
    return size;
}

// Whole pages; 0 stays 0. Sizes near the top of the address space cannot be mapped.
size_t roundUp(size_t bytes) {
    const size_t page = pageSize();
    if (bytes > ~size_t(0) - page) throw std::bad_alloc();
    return (bytes + page - 1) / page * page;
}

}  // namespace

namespace pages {

void* take(size_t bytes) {
    if (bytes == 0) return nullptr;
    void* block = mmap(nullptr, roundUp(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void give(void* block, size_t bytes) {
    if (block && bytes > 0) munmap(block, roundUp(bytes));
}

void* change(void* block, size_t oldBytes, size_t bytes) {
    if (!block || oldBytes == 0) return take(bytes);
    if (bytes == 0) {
        give(block, oldBytes);
        return nullptr;
    }
    const size_t oldSize = roundUp(oldBytes), size = roundUp(bytes);
    // The bytes past the end in the last page kept must read zero when the block grows
    // again; beyond that page the pages go back to the system.
    if (bytes < oldBytes) std::memset(static_cast<char*>(block) + bytes, 0, std::min(oldBytes, size) - bytes);
    if (size == oldSize) return block;
#if defined(__linux__)
    // The kernel moves the page tables: nothing is copied, new pages come zeroed.
    void* moved = mremap(block, oldSize, size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    return moved;
#else
    void* fresh = take(bytes);
    std::memcpy(fresh, block, std::min(oldBytes, bytes));
    give(block, oldBytes);
    return fresh;
#endif
}

void zero(void* block, size_t bytes) {
    if (!block || bytes == 0) return;
#if defined(__linux__)
    // A private anonymous page dropped this way reads zero at its next touch. Dropping
    // costs that touch again (a page fault per page), which for a small block in use
    // is dearer than writing it: only large blocks are dropped.
    if (bytes > zeroByWritingMax && madvise(block, roundUp(bytes), MADV_DONTNEED) == 0) return;
#endif
    std::memset(block, 0, bytes);
}

}  // namespace pages

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace kovalt
