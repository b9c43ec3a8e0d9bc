#pragma once
// Large blocks straight from the system, for the tables whose size the user chooses.
// Every page of a block is written when the block is made, grown or zeroed (large
// blocks by several threads), so that the work is done when the user sets the size or
// starts a new game, not inside the first searches' time; large blocks use huge pages
// where the system has them. A block that shrinks or is freed goes back to the system
// at once, which the general allocator does not promise.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace kovalt {

namespace pages {
// A zeroed block of at least `bytes` (0 gives none), its pages not yet touched;
// std::bad_alloc when the system refuses it.
void* take(size_t bytes);
// The block of `bytes` bytes at `block`, grown or shrunk to `bytes` (0 frees it): what it
// held is kept up to the smaller size, the rest reads zero, and every page added is
// written. std::bad_alloc when the system refuses, the block then unchanged.
void* change(void* block, size_t oldBytes, size_t bytes);
void give(void* block, size_t bytes);
// Every byte of the block written zero (a large block by several threads).
void zero(void* block, size_t bytes);
}  // namespace pages

// An array of n elements in such a block. The element type must read all-zero bytes as
// its empty value and be copied as bytes.
template <class T>
class PageArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a page array holds plain records");

public:
    PageArray() = default;
    explicit PageArray(size_t count) { resize(count); }
    ~PageArray() { pages::give(items, n * sizeof(T)); }
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;
    PageArray(PageArray&& o) noexcept : items(o.items), n(o.n) {
        o.items = nullptr;
        o.n = 0;
    }
    PageArray& operator=(PageArray&& o) noexcept {
        if (this != &o) {
            pages::give(items, n * sizeof(T));
            items = o.items;
            n = o.n;
            o.items = nullptr;
            o.n = 0;
        }
        return *this;
    }

    // The first min(size, count) elements kept, new ones empty.
    void resize(size_t count) {
        if (count > max_size()) throw std::bad_alloc();
        items = static_cast<T*>(pages::change(items, n * sizeof(T), count * sizeof(T)));
        n = count;
    }
    // Every element empty again.
    void zero() { pages::zero(items, n * sizeof(T)); }

    static constexpr size_t max_size() { return ~size_t(0) / sizeof(T); }
    size_t size() const { return n; }
    bool empty() const { return n == 0; }
    T* data() { return items; }
    const T* data() const { return items; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    T* begin() { return items; }
    T* end() { return items + n; }
    const T* begin() const { return items; }
    const T* end() const { return items + n; }

private:
    T* items = nullptr;
    size_t n = 0;
};

// Hands memory that the general allocator holds free back to the system (after many
// objects have been released, for instance the search tasks of a lower thread count).
void releaseFreeMemory();

// Keeps the general allocator to one pool for every thread. By default it gives each
// new thread that allocates or frees anything a pool of its own, up to eight per core,
// and each pool holds 64 MB of address space for the rest of the process: under a
// limit on address space (ulimit -v) the pools, not the engine's tables, took the room
// of search threads, and the threads that write a growing table left pools behind even
// when the size was refused. The search allocates nothing per node, so its threads do
// not wait for each other on the one pool. For a program's start, before its threads.
void useOneAllocatorPool();

}  // namespace kovalt
