// Counts the largest allocation made while a test watches, so a test can prove that no header
// field sizes memory. Replaces the global operator new: include it in one file of a test program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace test {
inline std::atomic<bool> gWatching{false};
inline std::atomic<std::size_t> gLargest{0};
} // namespace test

// g++ sees free() meet a pointer from operator new once it inlines these; here they are one pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size)
{
    if (test::gWatching.load(std::memory_order_relaxed)) {
        std::size_t seen = test::gLargest.load(std::memory_order_relaxed);
        while (size > seen && !test::gLargest.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
