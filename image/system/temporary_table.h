// The table of temporary files in flight, shared by the system units: a write lists its
// temporary file while it exists, and an interrupt (a POSIX signal, a Windows console event)
// removes every listed one before the process ends. Listing, unlisting and walking the table use
// lock-free atomics only, so the walk is safe inside a signal handler. Each system unit keeps the
// table as a constant-initialised global, so it lies in zeroed memory the process never touches
// until a write needs a slot.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

namespace vorlane::sys {

// `Char` is the system's character for names; `Units` the longest name a slot holds, with its end.
template <typename Char, std::size_t Units>
class TemporaryTable {
public:
    static_assert(std::atomic<int>::is_always_lock_free);

    // The slot the name went into, or -1 when it is too long or every slot is taken (that write is
    // then not cleaned up on an interrupt).
    int list(std::basic_string_view<Char> name)
    {
        if (name.size() >= Units)
            return -1;
        for (int i = 0; i < kSlots; ++i) {
            int expected = kFree;
            if (slots_[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
                for (std::size_t k = 0; k < name.size(); ++k)
                    slots_[i].name[k] = name[k];
                slots_[i].name[name.size()] = Char(0);
                slots_[i].state.store(kLive, std::memory_order_release);
                return i;
            }
        }
        return -1;
    }

    void unlist(int slot)
    {
        if (slot >= 0)
            slots_[slot].state.store(kFree, std::memory_order_release);
    }

    // Calls `remove` with each listed name (a null-terminated string).
    template <typename Remove>
    void removeListed(Remove remove)
    {
        for (Slot& slot : slots_)
            if (slot.state.load(std::memory_order_acquire) == kLive)
                remove(static_cast<const Char*>(slot.name));
    }

private:
    static constexpr int kSlots = 256;
    enum : int { kFree = 0, kFilling = 1, kLive = 2 };
    struct Slot {
        std::atomic<int> state{kFree};
        Char name[Units] = {};
    };
    Slot slots_[kSlots];
};

} // namespace vorlane::sys
