// Zero-filled byte blocks; running out of memory is the program's own error, never a crash.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "image/errors.h"

namespace vorlane {

inline std::vector<std::uint8_t> allocateZeroed(std::uint64_t bytes)
{
    try {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    } catch (const std::length_error&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    }
}

} // namespace vorlane
