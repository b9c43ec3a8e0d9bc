#include "util/memory.hpp"

#include <algorithm>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kovalt {

namespace {

// A block is zeroed by writing, so that every page of it is resident and written
// before a search needs it: a page first touched inside a search costs a fault, and a
// table of gigabytes has a million of them. Blocks above this size are written by
// several threads side by side, each a slice of at least this size.
constexpr size_t zeroSliceMin = size_t(64) << 20;
// Large blocks are asked for in huge pages where the system has them: a tenth of the
// faults when the block is written, and far fewer address-translation misses when the
// search reads it at random.
constexpr size_t hugePage = size_t(2) << 20;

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

void adviseHuge([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only a hint: without huge pages the block works the same, in small pages.
    if (size >= hugePage) madvise(block, size, MADV_HUGEPAGE);
#endif
}

// Zeros written over [from, from + bytes), by several threads side by side when the
// block is large.
void writeZeros(char* from, size_t bytes) {
    const size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::clamp<size_t>(bytes / zeroSliceMin, 1, hardware);
    const size_t page = pageSize();
    const size_t slice = (bytes / threads + page - 1) / page * page;
    // The slices after the first go to helper threads; when a thread cannot be had,
    // this one writes what is left after its own first slice.
    std::vector<std::thread> helpers;
    size_t handedOut = std::min(slice, bytes);
    for (size_t at = slice; at < bytes && helpers.size() + 1 < threads; at += slice) {
        const size_t n = std::min(slice, bytes - at);
        try {
            helpers.emplace_back([p = from + at, n] { std::memset(p, 0, n); });
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;  // no memory for the thread's own records either
        }
        handedOut = at + n;
    }
    std::memset(from, 0, std::min(slice, bytes));
    if (handedOut < bytes) std::memset(from + handedOut, 0, bytes - handedOut);
    for (std::thread& t : helpers) t.join();
}

}  // namespace

namespace pages {

void* take(size_t bytes) {
    if (bytes == 0) return nullptr;
    const size_t size = roundUp(bytes);
    if (size < hugePage) {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return block;
    }
    // A start on a huge-page boundary: map a huge page more and cut off the ends.
    if (size > ~size_t(0) - hugePage) throw std::bad_alloc();
    void* raw = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + hugePage - 1) / hugePage * hugePage;
    if (aligned > start) munmap(raw, aligned - start);
    if (const uintptr_t tail = start + size + hugePage - (aligned + size); tail > 0)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    adviseHuge(block, size);
    return block;
}

void give(void* block, size_t bytes) {
    if (block && bytes > 0) munmap(block, roundUp(bytes));
}

void* change(void* block, size_t oldBytes, size_t bytes) {
    if (!block || oldBytes == 0) {
        void* fresh = take(bytes);
        if (fresh) writeZeros(static_cast<char*>(fresh), roundUp(bytes));
        return fresh;
    }
    if (bytes == 0) {
        give(block, oldBytes);
        return nullptr;
    }
    const size_t oldSize = roundUp(oldBytes), size = roundUp(bytes);
    // The bytes past the end in the last page kept must read zero when the block grows
    // again; beyond that page the pages go back to the system.
    if (bytes < oldBytes) std::memset(static_cast<char*>(block) + bytes, 0, std::min(oldBytes, size) - bytes);
    if (size == oldSize) return block;
    if (size > oldSize) {
#if defined(__linux__)
        // The kernel grows the block where it lies when the space behind it is free,
        // and otherwise moves its pages to a range of the new size: nothing is copied,
        // and the old and the new block never take address space together, so a block
        // grows wherever one of the new size fits. Then the pages added are written.
        void* grown = mremap(block, oldSize, size, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        adviseHuge(grown, size);
        writeZeros(static_cast<char*>(grown) + oldSize, size - oldSize);
        return grown;
#else
        // A new block, written whole, then what the old one held copied over.
        void* fresh = take(bytes);
        writeZeros(static_cast<char*>(fresh), size);
        std::memcpy(fresh, block, oldSize);
        give(block, oldBytes);
        return fresh;
#endif
    }
#if defined(__linux__)
    // Shrinking: the kernel gives the pages beyond the new end back, nothing is copied.
    void* moved = mremap(block, oldSize, size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    return moved;
#else
    void* moved = take(bytes);
    std::memcpy(moved, block, bytes);
    give(block, oldBytes);
    return moved;
#endif
}

void zero(void* block, size_t bytes) {
    if (!block || bytes == 0) return;
    writeZeros(static_cast<char*>(block), bytes);
}

}  // namespace pages

void releaseFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void useOneAllocatorPool() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace kovalt
