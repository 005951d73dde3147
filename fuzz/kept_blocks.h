// Large blocks kept from one run of a fuzz target to the next. Included by the one source of a
// target whose runs take large images (a 512 x 256 logo, a 640 x 480 screen, a BMP its header
// sizes): the sanitizer's allocator maps every block of 128 KiB or more afresh and unmaps it when
// it leaves quarantine, so each such image costs its page faults anew, which on a virtual machine
// take longer than the code under test. This file replaces the program's allocation functions: a
// large block comes in a size class (a quarter of a power of two), the bytes past the size asked
// for poisoned; a deleted one is kept poisoned instead of freed, and a later run asking for a size
// of its class gets it back, filled as a fresh block comes (the sanitizer's fill byte over its
// first 4 KiB, zeros after).
//
// What the sanitizer still finds: overruns (past the size asked for, as use-after-poison where
// they fall in the class's spare bytes), any use of a deleted block for the rest of the run that
// deleted it (as use-after-poison, without the stack that deleted it), a block deleted twice, and
// leaks, between runs too. Blocks are never reused within the run that deleted them. What it no
// longer finds: a large block used after a later run has it again, and new paired with free or
// malloc with delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

namespace kept_blocks {
namespace {

// Below this the sanitizer's allocator reuses its own pools.
constexpr std::size_t kLarge = std::size_t{128} << 10;
// The sanitizer fills this much of a new block (max_malloc_fill_size) with this byte.
constexpr std::size_t kFilled = 4096;
constexpr unsigned char kFillByte = 0xbe;
// Kept blocks hold at most this much between them, as the sanitizer's own quarantine does.
constexpr std::size_t kMaxKeptBytes = std::size_t{256} << 20;

struct Kept {
    void* block = nullptr;
    std::size_t size = 0;   // its class
    std::uint64_t run = 0;  // the run that deleted it
};
Kept kept[64];
std::size_t keptBytes = 0;

// A kept block handed out again, under its address's complement (which the leak checker does not
// take for a pointer to it), with a byte allocated for it: the fuzzer looks for a leak after a run
// that allocated more than it freed, so a block that is lost again still makes that count.
struct Lent {
    std::uintptr_t hidden = 0;
    void* token = nullptr;
};
Lent lent[64];

std::uint64_t run = 1;
// Anything that allocates while the tables are in use (another thread, a signal) goes straight to
// the allocator.
std::mutex tables;

__attribute__((no_sanitize("coverage"))) std::uintptr_t hide(const void* block)
{
    return ~reinterpret_cast<std::uintptr_t>(block);
}

// The size class of a large block: `size` rounded up to a quarter of its power of two.
__attribute__((no_sanitize("coverage"))) std::size_t classOf(std::size_t size)
{
    std::size_t power = kLarge;
    while (power <= size / 2)
        power *= 2;
    const std::size_t step = power / 4;
    return (size + step - 1) / step * step;
}

__attribute__((no_sanitize("coverage"))) void* reuse(std::size_t size, std::size_t cls)
{
    std::unique_lock lock(tables, std::try_to_lock);
    if (!lock)
        return nullptr;
    Lent* loan = nullptr;
    for (Lent& l : lent)
        if (l.token == nullptr)
            loan = &l;
    if (loan == nullptr)
        return nullptr;
    for (Kept& k : kept) {
        if (k.block == nullptr || k.size != cls || k.run >= run)
            continue;
        void* token = std::malloc(1);
        if (token == nullptr)
            return nullptr;
        void* block = k.block;
        keptBytes -= k.size;
        k = {};
        *loan = {hide(block), token};
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        const std::size_t filled = size < kFilled ? size : kFilled;
        std::memset(block, kFillByte, filled);
        std::memset(static_cast<unsigned char*>(block) + filled, 0, size - filled);
        return block;
    }
    return nullptr;
}

__attribute__((no_sanitize("coverage"))) void* allocate(std::size_t size, bool nothrow)
{
    if (size < kLarge) {
        void* block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr && !nothrow)
            throw std::bad_alloc();
        return block;
    }
    const std::size_t cls = classOf(size);
    if (void* block = reuse(size, cls))
        return block;
    void* block = std::malloc(cls);
    if (block == nullptr) {
        if (!nothrow)
            throw std::bad_alloc();
        return nullptr;
    }
    ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(block) + size, cls - size);
    return block;
}

__attribute__((no_sanitize("coverage"))) void release(void* block)
{
    if (block == nullptr)
        return;
    // The class, for a large block: the whole block the allocator gave.
    const std::size_t size = __sanitizer_get_allocated_size(block);
    if (size < kLarge) {
        std::free(block);
        return;
    }
    std::unique_lock lock(tables, std::try_to_lock);
    if (!lock) {
        std::free(block);
        return;
    }
    for (Lent& l : lent)
        if (l.token != nullptr && l.hidden == hide(block)) {
            std::free(l.token);
            l = {};
        }
    // Only a kept block is poisoned at its start: deleting it again is a double free, which the
    // allocator reports once the block is handed back to it twice.
    if (__asan_address_is_poisoned(block)) {
        for (Kept& k : kept)
            if (k.block == block) {
                keptBytes -= k.size;
                k = {};
            }
        std::free(block);
        std::free(block);
        return;
    }
    ASAN_POISON_MEMORY_REGION(block, size);
    // An empty entry, else the ones deleted longest ago go back to the allocator, until there is
    // room.
    for (;;) {
        Kept* slot = &kept[0];
        for (Kept& k : kept) {
            if (k.block == nullptr) {
                slot = &k;
                break;
            }
            if (k.run < slot->run)
                slot = &k;
        }
        if (slot->block != nullptr) {
            keptBytes -= slot->size;
            std::free(slot->block);
            *slot = {};
        }
        if (keptBytes + size <= kMaxKeptBytes) {
            *slot = {block, size, run};
            keptBytes += size;
            return;
        }
        if (keptBytes == 0) {
            std::free(block);
            return;
        }
    }
}

} // namespace

// Counts runs: the target's entry point calls it first.
__attribute__((no_sanitize("coverage"))) void startRun()
{
    std::lock_guard lock(tables);
    ++run;
}

} // namespace kept_blocks

void* operator new(std::size_t size) { return kept_blocks::allocate(size, false); }
void* operator new[](std::size_t size) { return kept_blocks::allocate(size, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return kept_blocks::allocate(size, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return kept_blocks::allocate(size, true); }
void operator delete(void* block) noexcept { kept_blocks::release(block); }
void operator delete[](void* block) noexcept { kept_blocks::release(block); }
void operator delete(void* block, std::size_t) noexcept { kept_blocks::release(block); }
void operator delete[](void* block, std::size_t) noexcept { kept_blocks::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { kept_blocks::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { kept_blocks::release(block); }
// The aligned forms stay the sanitizer's own: nothing here allocates over-aligned blocks.
